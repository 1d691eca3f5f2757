NDefines = {
NGame = {
	A = 1, -- x
},
}

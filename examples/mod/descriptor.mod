name="Quillmark example"
version="1.0"
supported_version="1.14.*"

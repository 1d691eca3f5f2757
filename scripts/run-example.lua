-- Neovim, headless, as a modder's editor: loads editors/nvim/quillmark.lua,
-- opens $QMK_FILE, waits for the server's start-up scan, then asks for the
-- hover of the first $QMK_HOVER and the definition of the first
-- $QMK_DEFINITION in the file. Writes what Neovim received as a readable
-- report to $QMK_REPORT and as JSON to $QMK_OUT (each when set), then quits.
--   QMK_SERVER  the server executable      QMK_GAME     the game folder (optional)
--   QMK_ROOT    the mod folder (optional: found from descriptor.mod)
--   QMK_WAIT_MS the longest wait for each answer (default 120000)
local here = debug.getinfo(1, "S").source:sub(2)
local quillmark = dofile(vim.fn.fnamemodify(here, ":p:h:h") .. "/editors/nvim/quillmark.lua")

local env = vim.env
local limit = tonumber(env.QMK_WAIT_MS or "120000")
local result = { scanned = false, ready = false, diagnostics = {}, shown = {} }

local function write(path, text)
  if not path then return end
  local f = io.open(path, "w")
  if f then
    f:write(text)
    f:close()
  end
end

-- The 0-based position of the first whole-word `word` in the buffer.
local function find_word(buf, word)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    local from = 1
    while true do
      local s, e = line:find(word, from, true)
      if not s then break end
      local before = s > 1 and line:sub(s - 1, s - 1) or " "
      local after = line:sub(e + 1, e + 1)
      if not before:match("[%w_.]") and not after:match("[%w_.]") then
        return { line = i - 1, character = s - 1 }
      end
      from = e + 1
    end
  end
  return nil
end

local function request(buf, method, position)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = position }
  local answers = vim.lsp.buf_request_sync(buf, method, params, limit) or {}
  for _, answer in pairs(answers) do
    if answer.result then return answer.result end
  end
  return nil
end

local function report()
  local severities = { "error", "warning", "information", "hint" }
  local lines = {}
  local function add(text) table.insert(lines, text) end
  add(("Neovim opened %s"):format(result.file))
  add(("  game: %s"):format(result.game or "not configured"))
  add(("  start-up scan finished: %s"):format(result.scanned and "yes" or "no"))
  for _, message in ipairs(result.shown) do add("  message shown: " .. message) end
  add(("Diagnostics received (%d):"):format(#result.diagnostics))
  for _, d in ipairs(result.diagnostics) do
    add(("  %d:%d %s %s %s"):format(d.lnum + 1, d.col + 1, severities[d.severity] or "?", d.code, d.message))
  end
  if result.hover then
    add(("Hover on %s (line %d):"):format(result.hover.word, result.hover.line + 1))
    for text in (result.hover.text .. "\n"):gmatch("(.-)\n") do add("  | " .. text) end
  else
    add(("Hover on %s: none"):format(env.QMK_HOVER or "?"))
  end
  if result.definition then
    add(("Definition of %s (line %d):"):format(result.definition.word, result.definition.line + 1))
    add(("  %s:%d"):format(vim.uri_to_fname(result.definition.uri), result.definition.target_line + 1))
  else
    add(("Definition of %s: none"):format(env.QMK_DEFINITION or "?"))
  end
  return table.concat(lines, "\n") .. "\n"
end

local ok, err = pcall(function()
  result.file = vim.fn.fnamemodify(env.QMK_FILE, ":p")
  result.game = env.QMK_GAME
  local root = env.QMK_ROOT
  quillmark.setup({
    cmd = { env.QMK_SERVER },
    init_options = { gamePath = result.game, scopeValidationEnabled = true },
    root_dir = root and function() return root end or nil,
    -- The server registers its file watcher only with a client that takes
    -- it; that registration is the sign that the start-up is over.
    capabilities = vim.tbl_deep_extend("force", vim.lsp.protocol.make_client_capabilities(),
      { workspace = { didChangeWatchedFiles = { dynamicRegistration = true } } }),
    handlers = {
      ["hoi4/colorCodes"] = function() result.scanned = true end,
      ["window/showMessage"] = function(_, params) table.insert(result.shown, params.message) end,
      -- The last step of the start-up, after the open documents are validated.
      ["client/registerCapability"] = function()
        result.ready = true
        return vim.NIL
      end,
    },
  })
  vim.cmd("edit " .. vim.fn.fnameescape(result.file))
  local buf = vim.api.nvim_get_current_buf()
  vim.wait(limit, function() return result.ready end, 20)

  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(result.diagnostics, {
      lnum = d.lnum, col = d.col, severity = d.severity, code = tostring(d.code or ""), message = d.message,
    })
  end
  table.sort(result.diagnostics, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)

  local at = env.QMK_HOVER and find_word(buf, env.QMK_HOVER)
  if at then
    local hover = request(buf, "textDocument/hover", at)
    if hover and hover.contents then
      local text = type(hover.contents) == "table" and (hover.contents.value or "") or tostring(hover.contents)
      result.hover = { word = env.QMK_HOVER, line = at.line, text = text }
    end
  end

  at = env.QMK_DEFINITION and find_word(buf, env.QMK_DEFINITION)
  if at then
    local found = request(buf, "textDocument/definition", at)
    if found and found.uri then found = { found } end
    if found and found[1] then
      local target = found[1]
      local range = target.range or target.targetSelectionRange or { start = { line = 0 } }
      result.definition = {
        word = env.QMK_DEFINITION, line = at.line,
        uri = target.uri or target.targetUri, target_line = range.start.line,
      }
    end
  end
end)
if not ok then result.error = tostring(err) end
write(env.QMK_OUT, vim.fn.json_encode(result))
write(env.QMK_REPORT, report() .. (result.error and ("Error: " .. result.error .. "\n") or ""))
vim.cmd("qa!")

-- Opens $QMK_FILE of the mod at $QMK_ROOT with the game at $QMK_GAME, waits
-- for the server's scan to complete, asks for the definition at
-- $QMK_LINE:$QMK_COL (0-based) and writes what it got as JSON to $QMK_OUT.
local server = os.getenv("QMK_SERVER")
local out = os.getenv("QMK_OUT")
local file = os.getenv("QMK_FILE")
local root = os.getenv("QMK_ROOT")
local game = os.getenv("QMK_GAME")
local line = tonumber(os.getenv("QMK_LINE") or "0")
local col = tonumber(os.getenv("QMK_COL") or "0")
local limit = tonumber(os.getenv("QMK_WAIT_MS") or "15000")

local result = { scanned = false }

local function finish()
  local f = io.open(out, "w")
  if f then
    f:write(vim.fn.json_encode(result))
    f:close()
  end
  vim.cmd("qa!")
end

local ok, err = pcall(function()
  vim.cmd("edit " .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  local config = {
    name = "quillmark",
    cmd = { server },
    root_dir = root,
    init_options = { gamePath = game },
    handlers = {
      ["window/logMessage"] = function(_, params)
        if type(params.message) == "string" and params.message:find("^All scanners completed") then
          result.scanned = true
        end
      end,
    },
  }
  if vim.lsp.start then
    result.client = vim.lsp.start(config)
  else
    result.client = vim.lsp.start_client(config)
    vim.lsp.buf_attach_client(buf, result.client)
  end
  vim.wait(limit, function() return result.scanned end, 20)

  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = line, character = col },
  }
  local answers = vim.lsp.buf_request_sync(buf, "textDocument/definition", params, limit) or {}
  for _, answer in pairs(answers) do
    local r = answer.result
    if r then
      if r.uri then r = { r } end
      if r[1] then result.uri = r[1].uri or r[1].targetUri end
    end
  end
end)
if not ok then result.error = tostring(err) end
finish()

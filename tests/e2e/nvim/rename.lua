-- Renames from Neovim's built-in LSP client, set up by the project's Neovim
-- configuration: opens $QMK_FILE (a file of the mod folder $QMK_ROOT), waits
-- for the start-up to finish, asks to rename the first whole-word $QMK_WORD
-- to $QMK_NEW_NAME, applies the answer as Neovim applies a rename (files not
-- open are loaded into buffers), writes every changed buffer and quits.
-- What it saw goes to $QMK_OUT as JSON.
local here = debug.getinfo(1, "S").source:sub(2)
local quillmark = dofile(vim.fn.fnamemodify(here, ":p:h:h:h:h") .. "/editors/nvim/quillmark.lua")
local env = vim.env
local limit = tonumber(env.QMK_WAIT_MS or "15000")

local result = { ready = false, renamed = false }

local function finish()
  local f = io.open(env.QMK_OUT, "w")
  if f then
    f:write(vim.fn.json_encode(result))
    f:close()
  end
  vim.cmd("qa!")
end

local ok, err = pcall(function()
  quillmark.setup({
    cmd = { env.QMK_SERVER },
    root_dir = function() return env.QMK_ROOT end,
    -- The watcher's registration, sent only to a client that takes it, ends
    -- the start-up.
    capabilities = vim.tbl_deep_extend("force", vim.lsp.protocol.make_client_capabilities(),
      { workspace = { didChangeWatchedFiles = { dynamicRegistration = true } } }),
    handlers = {
      -- The last step of the start-up, after the open documents are validated.
      ["client/registerCapability"] = function()
        result.ready = true
        return vim.NIL
      end,
    },
  })
  vim.cmd("edit " .. vim.fn.fnameescape(env.QMK_FILE))
  local buf = vim.api.nvim_get_current_buf()
  result.ready = vim.wait(limit, function() return result.ready end, 20)

  local at
  for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    local s, e = line:find(env.QMK_WORD, 1, true)
    if s and not line:sub(s - 1, s - 1):match("[%w_.]") and not line:sub(e + 1, e + 1):match("[%w_.]") then
      at = { line = i - 1, character = s - 1 }
      break
    end
  end
  if not at then error("word not found: " .. env.QMK_WORD) end

  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = at, newName = env.QMK_NEW_NAME }
  local answers = vim.lsp.buf_request_sync(buf, "textDocument/rename", params, limit) or {}
  for id, answer in pairs(answers) do
    if answer.result then
      local client = vim.lsp.get_client_by_id(id)
      vim.lsp.util.apply_workspace_edit(answer.result, client and client.offset_encoding or "utf-16")
      result.renamed = true
    elseif answer.err then
      result.error = vim.inspect(answer.err)
    end
  end
  vim.cmd("silent wall")
end)
if not ok then result.error = tostring(err) end
finish()

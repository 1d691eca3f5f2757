-- Quillmark in Neovim's built-in LSP client (Neovim 0.7 or newer).
--
--   local quillmark = dofile("/path/to/quillmark/editors/nvim/quillmark.lua")
--   quillmark.setup({
--     cmd = { "/path/to/quillmark/build/release/quillmark" },
--     init_options = { gamePath = "/path/to/Hearts of Iron IV" },
--   })
--
-- Every buffer whose file matches `patterns` and lies in a mod folder gets
-- the server of that folder; one server runs per mod folder. The test suite
-- loads this very file.
local M = {}

-- The files the server checks.
M.patterns = { "*.txt", "*.yml", "*.gfx", "*.gui", "*.asset", "*.csv" }

-- The mod folder of a file: the nearest folder above it that holds
-- descriptor.mod; nil when there is none.
function M.find_mod_root(path)
  local found = vim.fn.findfile("descriptor.mod", vim.fn.fnamemodify(path, ":p:h") .. ";")
  if found == "" then return nil end
  return vim.fn.fnamemodify(found, ":p:h")
end

local clients = {}

-- Attaches buffer `buf` to the server of its mod folder, starting the server
-- when the folder has none yet. Returns the client id, or nil when the file
-- lies in no mod folder.
function M.attach(buf, opts)
  local path = vim.api.nvim_buf_get_name(buf)
  local root = (opts.root_dir or M.find_mod_root)(path)
  if not root then return nil end
  local id = clients[root]
  if not id or not vim.lsp.get_client_by_id(id) then
    id = vim.lsp.start_client({
      name = "quillmark",
      cmd = opts.cmd or { "quillmark" },
      root_dir = root,
      init_options = opts.init_options or {},
      settings = opts.settings or {},
      capabilities = opts.capabilities,
      handlers = opts.handlers,
      on_attach = opts.on_attach,
    })
    clients[root] = id
  end
  if id then vim.lsp.buf_attach_client(buf, id) end
  return id
end

-- Options: cmd (the server command), init_options, settings (sent as
-- workspace/didChangeConfiguration), root_dir (a function from a file path to
-- its mod folder), patterns, capabilities (the client's, Neovim's own when
-- unset), handlers, on_attach.
function M.setup(opts)
  opts = opts or {}
  vim.api.nvim_create_autocmd({ "BufReadPost", "BufNewFile" }, {
    group = vim.api.nvim_create_augroup("quillmark", { clear = true }),
    pattern = opts.patterns or M.patterns,
    callback = function(args) M.attach(args.buf, opts) end,
  })
end

return M

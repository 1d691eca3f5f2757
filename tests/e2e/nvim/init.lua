-- Drives the server from Neovim's built-in LSP client, set up by the
-- project's Neovim configuration: opens $QMK_FILE, waits for the
-- unclosed-block finding, closes the block in the buffer, waits for the
-- finding to go, writes what it saw as JSON to $QMK_OUT and quits.
local here = debug.getinfo(1, "S").source:sub(2)
local quillmark = dofile(vim.fn.fnamemodify(here, ":p:h:h:h:h") .. "/editors/nvim/quillmark.lua")
local server = os.getenv("QMK_SERVER")
local out = os.getenv("QMK_OUT")
local file = os.getenv("QMK_FILE")
local limit = tonumber(os.getenv("QMK_WAIT_MS") or "15000")

local result = { stages = {} }

local function finish()
  local f = io.open(out, "w")
  if f then
    f:write(vim.fn.json_encode(result))
    f:close()
  end
  vim.cmd("qa!")
end

local ok, err = pcall(function()
  -- The fixture lies in no mod folder: the folder above its own stands for
  -- one (a text file directly in a mod folder, or outside its script folders,
  -- is prose, not script).
  quillmark.setup({ cmd = { server }, root_dir = function(path) return vim.fn.fnamemodify(path, ":p:h:h") end })
  vim.cmd("edit " .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()

  local function is_unclosed(d)
    return d.code == "QMK6000" or (type(d.message) == "string" and d.message:sub(1, 7) == "QMK6000")
  end
  local function has_unclosed()
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      if is_unclosed(d) then return true end
    end
    return false
  end
  local function snapshot(name)
    local list = {}
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      table.insert(list, {
        code = d.code or vim.NIL,
        lnum = d.lnum,
        col = d.col,
        severity = d.severity,
        message = d.message,
        unclosed = is_unclosed(d),
      })
    end
    result.stages[name] = list
  end

  result.opened = vim.wait(limit, has_unclosed, 20)
  snapshot("open")

  local n = vim.api.nvim_buf_line_count(buf)
  vim.api.nvim_buf_set_lines(buf, n, n, false, { "\t}", "}" })
  result.cleared = vim.wait(limit, function() return not has_unclosed() end, 20)
  snapshot("closed")
end)
if not ok then result.error = tostring(err) end
finish()

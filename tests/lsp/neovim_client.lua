-- Neovim as the language client of `quorlex lsp`: opens the Markdown file QUORLEX_FILE,
-- starts the server, asks for a hover and the code actions on the word at the first
-- match of QUORLEX_WORD, applies the first action, writes the buffer, writes the hover's
-- text to QUORLEX_HOVER and quits (exit status 1, with the reason on stderr, on failure).
local function fail(message)
  io.stderr:write("neovim_client: " .. message .. "\n")
  vim.cmd("cquit 1")
end

local word = os.getenv("QUORLEX_WORD")
vim.cmd("filetype on")
vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("QUORLEX_FILE")))
if vim.bo.filetype ~= "markdown" then fail("the file is not Markdown: " .. vim.bo.filetype) end

local ready = false
local client_id = vim.lsp.start_client({
  name = "quorlex",
  cmd = { os.getenv("QUORLEX_CLI"), "lsp", "-t", os.getenv("QUORLEX_ENGLISH") },
  root_dir = vim.fn.getcwd(),
  on_init = function() ready = true end,
})
if not client_id then fail("the client did not start") end
vim.lsp.buf_attach_client(0, client_id)
if not vim.wait(10000, function() return ready end, 20) then fail("no answer to initialize") end

local found = vim.fn.search("\\<" .. word .. "\\>")
if found == 0 then fail("no '" .. word .. "' in the file") end
local params = vim.lsp.util.make_position_params()

local answers = vim.lsp.buf_request_sync(0, "textDocument/hover", params, 10000)
local hover = answers and answers[client_id] and answers[client_id].result
if not hover then fail("no hover") end
local file = io.open(os.getenv("QUORLEX_HOVER"), "w")
file:write(hover.contents.value)
file:close()

params.range = { start = params.position, ["end"] = params.position }
params.position = nil
params.context = { diagnostics = {} }
answers = vim.lsp.buf_request_sync(0, "textDocument/codeAction", params, 10000)
local actions = answers and answers[client_id] and answers[client_id].result
if not actions or #actions == 0 then fail("no code actions") end
local client = vim.lsp.get_client_by_id(client_id)
vim.lsp.util.apply_workspace_edit(actions[1].edit, client.offset_encoding)
vim.cmd("write")

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 20)
vim.cmd("qall!")

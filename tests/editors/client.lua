-- Neovim's own client on kestrava --lsp: asks for hover on a mnemonic, or waits for the findings the server
-- pushes, and writes what it shows.
--   KESTRAVA_BINARY=… KESTRAVA_SOURCE=file.asm KESTRAVA_RESULT=out KESTRAVA_ASK=hover|diagnostics \
--   nvim --headless --clean -u client.lua
local binary = os.getenv('KESTRAVA_BINARY')
local source = os.getenv('KESTRAVA_SOURCE')
local result = os.getenv('KESTRAVA_RESULT')
local ask = os.getenv('KESTRAVA_ASK')

local function finish(status, text)
  local file = io.open(result, 'w')
  file:write(text)
  file:close()
  vim.cmd(status == 0 and 'qall!' or ('cquit ' .. status))
end

vim.cmd('edit ' .. vim.fn.fnameescape(source))
local id = vim.lsp.start_client({ cmd = { binary, '--lsp' }, name = 'kestrava', root_dir = vim.fn.fnamemodify(source, ':h') })
if not id then
  finish(3, 'the client did not start')
end
vim.lsp.buf_attach_client(0, id)
if not vim.wait(10000, function()
  local client = vim.lsp.get_client_by_id(id)
  return client ~= nil and client.initialized
end, 20) then
  finish(4, 'no answer to initialize')
end

local function stop()
  local client = vim.lsp.get_client_by_id(id)
  client.stop()
  vim.wait(5000, function()
    return client.is_stopped()
  end, 20)
end

if ask == 'diagnostics' then
  -- The buffer as the editor holds it, nothing typed: what the server found on opening it.
  if not vim.wait(10000, function()
    return #vim.diagnostic.get(0) > 0
  end, 20) then
    finish(5, 'no diagnostics')
  end
  local lines = {}
  for _, found in ipairs(vim.diagnostic.get(0)) do
    table.insert(lines, string.format('%d:%d-%d:%d %s %s %s', found.lnum, found.col, found.end_lnum, found.end_col,
      vim.diagnostic.severity[found.severity], found.source, found.message))
  end
  stop()
  finish(0, table.concat(lines, '\n') .. '\n')
end

-- The cursor on LOOP after the label, as K would ask.
vim.api.nvim_win_set_cursor(0, { 2, 8 })
local answers = vim.lsp.buf_request_sync(0, 'textDocument/hover', vim.lsp.util.make_position_params(), 10000)
local answer = answers and answers[id]
if not answer or not answer.result then
  finish(5, 'no hover: ' .. vim.inspect(answers))
end
-- As the hover window shows it.
local lines = vim.lsp.util.convert_input_to_markdown_lines(answer.result.contents)
local range = answer.result.range
stop()
finish(0, string.format('range %d:%d-%d:%d\n%s\n', range.start.line, range.start.character, range['end'].line,
  range['end'].character, table.concat(lines, '\n')))

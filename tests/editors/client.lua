-- Neovim's own client on kestrava --lsp: asks for hover and completion on a mnemonic, or waits for the findings the server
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

-- The server's result for a request at the cursor, placed on the line and column given; status if there is none.
local function request(method, line, column, status)
  vim.api.nvim_win_set_cursor(0, { line, column })
  local answers = vim.lsp.buf_request_sync(0, method, vim.lsp.util.make_position_params(), 10000)
  local answer = answers and answers[id]
  if not answer or not answer.result then
    finish(status, 'no answer to ' .. method .. ': ' .. vim.inspect(answers))
  end
  return answer.result
end

-- The cursor on LOOP after the label, as K would ask; the entry as the hover window shows it.
local hover = request('textDocument/hover', 2, 8, 5)
local float = vim.lsp.util.open_floating_preview(vim.lsp.util.convert_input_to_markdown_lines(hover.contents),
  'markdown', {})
local lines = vim.api.nvim_buf_get_lines(float, 0, -1, false)
local range = hover.range
-- The first item on "again: lo" and its documentation as the completion's preview shows it.
local completion = request('textDocument/completion', 2, 9, 6)
local item = vim.lsp.util.text_document_completion_list_to_complete_items(completion, 'lo')[1]
stop()
finish(0, string.format('range %d:%d-%d:%d\n%s\n====\n%s\n%s\n', range.start.line, range.start.character,
  range['end'].line, range['end'].character, table.concat(lines, '\n'), item.word, item.info))

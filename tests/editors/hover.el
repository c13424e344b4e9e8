;;; hover.el --- Emacs's eglot asks kestrava --lsp for hover and completion on a mnemonic and writes what it shows.
;;   KESTRAVA_BINARY=… KESTRAVA_SOURCE=file.asm KESTRAVA_RESULT=out emacs --batch -Q -l hover.el
(require 'package)
;; -Q skips Debian's start-up files, which name the directory of the packaged Emacs Lisp.
(add-to-list 'package-directory-list "/usr/share/emacs/site-lisp/elpa")
(package-initialize)
(require 'eglot)
(require 'asm-mode)

(defun kestrava-finish (status text)
  (with-temp-file (getenv "KESTRAVA_RESULT") (insert text))
  (kill-emacs status))

(run-at-time 60 nil (lambda () (kestrava-finish 3 "timed out")))
(condition-case failure
    (let* ((source (getenv "KESTRAVA_SOURCE"))
           (contact (list (getenv "KESTRAVA_BINARY") "--lsp"))
           (eglot-sync-connect 10))
      (find-file source)
      (asm-mode)
      (let ((server (eglot--connect '(asm-mode) (cons 'transient (file-name-directory source))
                                    'eglot-lsp-server contact "asm")))
        (with-current-buffer (find-buffer-visiting source)
          ;; Point on LOOP after the label.
          (goto-char (point-min))
          (forward-line 1)
          (forward-char 8)
          (let* ((hover (jsonrpc-request server :textDocument/hover (eglot--TextDocumentPositionParams)))
                 (range (plist-get hover :range))
                 (text (eglot--hover-info (plist-get hover :contents) range))
                 ;; The first item on "again: lo", its documentation as eglot's documentation buffer shows it.
                 (item (progn (forward-char 1)
                              (aref (plist-get (jsonrpc-request server :textDocument/completion
                                                                (eglot--TextDocumentPositionParams))
                                               :items)
                                    0))))
            (eglot-shutdown server)
            (kestrava-finish 0 (format "range %d:%d-%d:%d\n%s\n====\n%s\n%s\n"
                                       (plist-get (plist-get range :start) :line)
                                       (plist-get (plist-get range :start) :character)
                                       (plist-get (plist-get range :end) :line)
                                       (plist-get (plist-get range :end) :character)
                                       text
                                       (plist-get item :label)
                                       (eglot--format-markup (plist-get item :documentation))))))))
  (error (kestrava-finish 4 (format "%S" failure))))

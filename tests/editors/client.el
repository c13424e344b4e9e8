;;; client.el --- Emacs's eglot on kestrava --lsp: asks for hover on a mnemonic, or shows the findings the server
;;; pushes through flymake, and writes what it receives.
;;   KESTRAVA_BINARY=… KESTRAVA_SOURCE=file.asm KESTRAVA_RESULT=out KESTRAVA_ASK=hover|diagnostics \
;;   emacs --batch -Q -l client.el
(require 'package)
;; -Q skips Debian's start-up files, which name the directory of the packaged Emacs Lisp.
(add-to-list 'package-directory-list "/usr/share/emacs/site-lisp/elpa")
(package-initialize)
(require 'eglot)
(require 'flymake)
(require 'asm-mode)

(defun kestrava-finish (status text)
  (with-temp-file (getenv "KESTRAVA_RESULT") (insert text))
  (kill-emacs status))

(defun kestrava-hover (server)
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
                               (eglot--format-markup (plist-get item :documentation))))))

(defun kestrava-diagnostics (server)
  ;; eglot hands what the server pushes to flymake, which shows it in the buffer.
  (let ((tries 0))
    (while (and (null (flymake-diagnostics)) (< tries 100))
      (accept-process-output nil 0.1)
      (setq tries (1+ tries))))
  (let ((found (flymake-diagnostics)))
    (eglot-shutdown server)
    (if (null found)
        (kestrava-finish 5 "no diagnostics")
      (kestrava-finish
       0 (mapconcat (lambda (diagnostic)
                      (let ((start (flymake-diagnostic-beg diagnostic)))
                        (format "%d:%d %s %s\n" (1- (line-number-at-pos start))
                                (- start (save-excursion (goto-char start) (line-beginning-position)))
                                (flymake-diagnostic-type diagnostic)
                                (flymake-diagnostic-text diagnostic))))
                    found "")))))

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
          (if (equal (getenv "KESTRAVA_ASK") "diagnostics")
              (kestrava-diagnostics server)
            (kestrava-hover server)))))
  (error (kestrava-finish 4 (format "%S" failure))))

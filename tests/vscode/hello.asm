; The VS Code test's file (line numbers count): MASM labels, a string, numbers, and MOV DS,1234H, which nasm rejects.
data segment
msg db 'OK$'
data ends
code segment
assume cs:code, ds:data
start:
again: mov ax, 0FFH ; 循环的开始
    mov bl, 101B
    dec bx
    jnz again
    MOV DS,1234H
code ends
end start

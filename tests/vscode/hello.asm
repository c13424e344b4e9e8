; 示例 hello.asm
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

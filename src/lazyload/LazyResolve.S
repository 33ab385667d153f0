# The first call of a lazy-binding stub lands here, with the library's
# description in %r10 and the function's index in %r11. The argument
# registers are kept while vm_lazy_symbol opens the library and looks the
# function up; then the call goes on to it as if it had been called directly
# (the caller's return address and stack arguments were never touched).
	.text
	.globl vm_lazy_resolve
	.hidden vm_lazy_resolve
	.type vm_lazy_resolve, @function
	.p2align 4
vm_lazy_resolve:
	.cfi_startproc
	pushq %rbp
	.cfi_def_cfa_offset 16
	.cfi_offset %rbp, -16
	movq %rsp, %rbp
	.cfi_def_cfa_register %rbp
	# Eight pushes and 128 bytes keep the stack 16-byte aligned for the call.
	pushq %rdi
	pushq %rsi
	pushq %rdx
	pushq %rcx
	pushq %r8
	pushq %r9
	pushq %rax
	pushq %r11
	subq $128, %rsp
	movups %xmm0, 0(%rsp)
	movups %xmm1, 16(%rsp)
	movups %xmm2, 32(%rsp)
	movups %xmm3, 48(%rsp)
	movups %xmm4, 64(%rsp)
	movups %xmm5, 80(%rsp)
	movups %xmm6, 96(%rsp)
	movups %xmm7, 112(%rsp)
	movq %r10, %rdi
	movl %r11d, %esi
	call vm_lazy_symbol
	movq %rax, %r11
	movups 0(%rsp), %xmm0
	movups 16(%rsp), %xmm1
	movups 32(%rsp), %xmm2
	movups 48(%rsp), %xmm3
	movups 64(%rsp), %xmm4
	movups 80(%rsp), %xmm5
	movups 96(%rsp), %xmm6
	movups 112(%rsp), %xmm7
	addq $136, %rsp
	popq %rax
	popq %r9
	popq %r8
	popq %rcx
	popq %rdx
	popq %rsi
	popq %rdi
	popq %rbp
	.cfi_def_cfa %rsp, 8
	jmpq *%r11
	.cfi_endproc
	.size vm_lazy_resolve, .-vm_lazy_resolve
	.section .note.GNU-stack,"",@progbits

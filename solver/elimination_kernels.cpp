#include "elimination_kernels.h"

// The kernels are plain x87 code: the compiler keeps at most a few long
// doubles on the register stack and spills the rest with 80-bit stores, which
// cost more than the divisions they feed. Written out by hand, every element
// of a group lives in a register for the whole run of steps, and each step
// loads only its divisor, its pivot and its subtrahends.
//
// Intel syntax: "fdiv st(i), st" is st(i) = st(i) / st(0) and "fsubp st(i), st"
// is st(i) = st(i) - st(0), then pop, as the Intel manual reads.
//
// The divisions come first and are all independent, then the multiplications,
// then the subtractions: the out-of-order core overlaps one step's
// multiplications and subtractions with the next step's divisions, and the
// divider, the bottleneck, stays busy.

// The assembly below is written for these shapes; changing one of them takes
// new assembly, not just a new constant.
//
// An element is a 10-byte x87 real in a 16-byte slot: element i of a group
// sits at byte 16 i, step s's divisor and pivot at 16 s ("shl 4"), and
// fld/fstp "tbyte" move the 10 bytes that carry the value.
static_assert(sizeof(Extended) == 16, "the kernels address elements 16 bytes apart");
// A column group is six columns: velmora_apply_steps_to_row keeps x0..x5 on
// the register stack under a step's pivot and divisor (all eight registers),
// reads them at offsets 0..80 and a step's six subtrahends from 96 s on.
static_assert(elimination::kGroupColumns == 6, "velmora_apply_steps_to_row holds exactly six elements");
// velmora_apply_steps_to_column loads six row pointers, 8 bytes apart, into
// six general registers, and their elements under the pivot and a divisor.
static_assert(elimination::kBatchRows == 6, "velmora_apply_steps_to_column holds exactly six rows");
static_assert(sizeof(Extended*) == 8, "velmora_apply_steps_to_column reads row pointers 8 bytes apart");

extern "C" {
void velmora_apply_steps_to_row(Extended* x, const Extended* divisors, const Extended* pivots,
                                const Extended* subtrahends, const uint8_t* steps, size_t count);
void velmora_apply_steps_to_column(Extended* const* rows, size_t column, size_t first,
                                   const Extended* pivots, const Extended* subtrahends,
                                   size_t count);
}

asm(R"(
  .pushsection .text
  .intel_syntax noprefix

# rdi x, rsi divisors, rdx pivots, rcx subtrahends, r8 steps, r9 count
  .p2align 4
  .globl velmora_apply_steps_to_row
  .hidden velmora_apply_steps_to_row
  .type velmora_apply_steps_to_row, @function
velmora_apply_steps_to_row:
  fld tbyte ptr [rdi + 80]
  fld tbyte ptr [rdi + 64]
  fld tbyte ptr [rdi + 48]
  fld tbyte ptr [rdi + 32]
  fld tbyte ptr [rdi + 16]
  fld tbyte ptr [rdi]                  # x0 x1 x2 x3 x4 x5
  test r9, r9
  jz 2f
  xor r10, r10
  .p2align 4
1:
  movzx eax, byte ptr [r8 + r10]       # s
  shl eax, 4                           # 16 s: divisor and pivot offset
  lea r11, [rax + rax * 2]
  add r11, r11                         # 96 s: the step's six subtrahends
  fld tbyte ptr [rdx + rax]            # p x0..x5
  fld tbyte ptr [rsi + rax]            # d p x0..x5
  fdiv st(2), st
  fdiv st(3), st
  fdiv st(4), st
  fdiv st(5), st
  fdiv st(6), st
  fdivp st(7), st                      # p x0/d..x5/d
  fmul st(1), st
  fmul st(2), st
  fmul st(3), st
  fmul st(4), st
  fmul st(5), st
  fmulp st(6), st                      # x0..x5 times p
  fld tbyte ptr [rcx + r11]
  fsubp st(1), st
  fld tbyte ptr [rcx + r11 + 16]
  fsubp st(2), st
  fld tbyte ptr [rcx + r11 + 32]
  fsubp st(3), st
  fld tbyte ptr [rcx + r11 + 48]
  fsubp st(4), st
  fld tbyte ptr [rcx + r11 + 64]
  fsubp st(5), st
  fld tbyte ptr [rcx + r11 + 80]
  fsubp st(6), st                      # x0..x5 minus their subtrahends
  inc r10
  cmp r10, r9
  jne 1b
2:
  fstp tbyte ptr [rdi]
  fstp tbyte ptr [rdi + 16]
  fstp tbyte ptr [rdi + 32]
  fstp tbyte ptr [rdi + 48]
  fstp tbyte ptr [rdi + 64]
  fstp tbyte ptr [rdi + 80]
  ret
  .size velmora_apply_steps_to_row, .-velmora_apply_steps_to_row

# rdi rows, rsi column, rdx first, rcx pivots, r8 subtrahends, r9 count
  .p2align 4
  .globl velmora_apply_steps_to_column
  .hidden velmora_apply_steps_to_column
  .type velmora_apply_steps_to_column, @function
velmora_apply_steps_to_column:
  push rbx
  push r12
  push r13
  push r14
  shl rsi, 4
  shl rdx, 4
  mov r10, [rdi]
  mov r11, [rdi + 8]
  mov rbx, [rdi + 16]
  mov r12, [rdi + 24]
  mov r13, [rdi + 32]
  mov r14, [rdi + 40]
  fld tbyte ptr [r14 + rsi]
  fld tbyte ptr [r13 + rsi]
  fld tbyte ptr [r12 + rsi]
  fld tbyte ptr [rbx + rsi]
  fld tbyte ptr [r11 + rsi]
  fld tbyte ptr [r10 + rsi]            # x0 x1 x2 x3 x4 x5
  add r10, rdx                         # each row's divisor of step 0
  add r11, rdx
  add rbx, rdx
  add r12, rdx
  add r13, rdx
  add r14, rdx
  sub rsi, rdx                         # the element, from there
  shl r9, 4
  xor eax, eax
  test r9, r9
  jz 2f
  .p2align 4
1:
  fld tbyte ptr [rcx + rax]            # p x0..x5
  fld tbyte ptr [r10 + rax]
  fdivp st(2), st
  fld tbyte ptr [r11 + rax]
  fdivp st(3), st
  fld tbyte ptr [rbx + rax]
  fdivp st(4), st
  fld tbyte ptr [r12 + rax]
  fdivp st(5), st
  fld tbyte ptr [r13 + rax]
  fdivp st(6), st
  fld tbyte ptr [r14 + rax]
  fdivp st(7), st                      # p x0/d0..x5/d5
  fmul st(1), st
  fmul st(2), st
  fmul st(3), st
  fmul st(4), st
  fmul st(5), st
  fmulp st(6), st                      # x0..x5 times p
  fld tbyte ptr [r8 + rax]             # the shared subtrahend
  fsub st(1), st
  fsub st(2), st
  fsub st(3), st
  fsub st(4), st
  fsub st(5), st
  fsubp st(6), st
  add rax, 16
  cmp rax, r9
  jne 1b
2:
  fstp tbyte ptr [r10 + rsi]
  fstp tbyte ptr [r11 + rsi]
  fstp tbyte ptr [rbx + rsi]
  fstp tbyte ptr [r12 + rsi]
  fstp tbyte ptr [r13 + rsi]
  fstp tbyte ptr [r14 + rsi]
  pop r14
  pop r13
  pop r12
  pop rbx
  ret
  .size velmora_apply_steps_to_column, .-velmora_apply_steps_to_column

  .att_syntax prefix
  .popsection
)");

namespace elimination {

void ApplyStepsToRow(Extended* x, const Extended* divisors, const Extended* pivots,
                     const Extended* subtrahends, const uint8_t* steps, size_t count) {
  velmora_apply_steps_to_row(x, divisors, pivots, subtrahends, steps, count);
}

void ApplyStepsToColumn(Extended* const rows[kBatchRows], size_t column, size_t first,
                        const Extended* pivots, const Extended* subtrahends, size_t count) {
  velmora_apply_steps_to_column(rows, column, first, pivots, subtrahends, count);
}

}  // namespace elimination

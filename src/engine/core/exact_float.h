#pragma once
// Included first by the files whose float results must be the same bits on every compiler
// and machine (noise, random draws: saved seeds replay the same game): a*b+c is never fused
// into one rounding below this point.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

#include "ui/decimal.h"

#include <cstring>
#include <vector>

namespace DECIMAL {

namespace {

// An unsigned whole number of any size, 32 bits a limb, lowest first, with
// no zero limb on top (zero is no limbs).
using BIG = std::vector<uint32_t>;

void TRIM(BIG& A) {
  while (!A.empty() && A.back() == 0) A.pop_back();
}

void MUL_ADD(BIG& A, uint32_t M, uint32_t ADD) {
  uint64_t CARRY = ADD;
  for (uint32_t& L : A) {
    const uint64_t T = uint64_t(L) * M + CARRY;
    L = uint32_t(T);
    CARRY = T >> 32;
  }
  if (CARRY) A.push_back(uint32_t(CARRY));
}

// A divided by the small D in place; the remainder.
uint32_t DIV_SMALL(BIG& A, uint32_t D) {
  uint64_t R = 0;
  for (size_t I = A.size(); I-- > 0;) {
    const uint64_t T = (R << 32) | A[I];
    A[I] = uint32_t(T / D);
    R = T % D;
  }
  TRIM(A);
  return uint32_t(R);
}

BIG SHIFTED(const BIG& A, int N) {
  if (A.empty()) return A;
  BIG R(size_t(N / 32), 0);
  const int S = N % 32;
  uint32_t CARRY = 0;
  for (const uint32_t L : A) {
    R.push_back(S ? (L << S) | CARRY : L);
    CARRY = S ? L >> (32 - S) : 0;
  }
  if (CARRY) R.push_back(CARRY);
  return R;
}

int COMPARE(const BIG& A, const BIG& B) {
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  for (size_t I = A.size(); I-- > 0;)
    if (A[I] != B[I]) return A[I] < B[I] ? -1 : 1;
  return 0;
}

// A - B, B not above A.
void SUBTRACT(BIG& A, const BIG& B) {
  int64_t BORROW = 0;
  for (size_t I = 0; I < A.size(); ++I) {
    int64_t T = int64_t(A[I]) - BORROW - (I < B.size() ? int64_t(B[I]) : 0);
    BORROW = T < 0;
    if (T < 0) T += int64_t(1) << 32;
    A[I] = uint32_t(T);
  }
  TRIM(A);
}

int BIT_LENGTH(const BIG& A) {
  if (A.empty()) return 0;
  int N = 32 * int(A.size() - 1);
  for (uint32_t TOP = A.back(); TOP; TOP >>= 1) ++N;
  return N;
}

}   // namespace

uint64_t BITS_OF(double X) {
  uint64_t B;
  std::memcpy(&B, &X, sizeof B);
  return B;
}

int WHOLE_DIGITS(double X, char* OUT) {
  const uint64_t B = BITS_OF(X);
  const int BIASED = int(B >> 52) & 0x7FF;
  uint64_t M = B & ((1ULL << 52) - 1);
  int E2 = -1074;
  if (BIASED) {
    M |= 1ULL << 52;
    E2 = BIASED - 1075;
  }
  // A whole number: any bits below the point are zero.
  if (E2 < 0) {
    M >>= -E2;
    E2 = 0;
  }
  BIG N = SHIFTED(BIG{uint32_t(M), uint32_t(M >> 32)}, E2);
  TRIM(N);
  char REVERSED[320];
  int LEN = 0;
  while (!N.empty()) {
    uint32_t CHUNK = DIV_SMALL(N, 1000000000);
    for (int I = 0; I < 9 && (CHUNK || !N.empty()); ++I, CHUNK /= 10)
      REVERSED[LEN++] = char('0' + CHUNK % 10);
  }
  if (LEN == 0) REVERSED[LEN++] = '0';
  for (int I = 0; I < LEN; ++I) OUT[I] = REVERSED[LEN - 1 - I];
  return LEN;
}

bool READ(const char* WHOLE, size_t WHOLE_N, const char* FRACTION, size_t FRACTION_N, double& VALUE) {
  // The value is U / V: all the digits as one number over 10 to the number
  // of decimals.
  BIG U, V{1};
  for (size_t I = 0; I < WHOLE_N; ++I) MUL_ADD(U, 10, uint32_t(WHOLE[I] - '0'));
  for (size_t I = 0; I < FRACTION_N; ++I) {
    MUL_ADD(U, 10, uint32_t(FRACTION[I] - '0'));
    MUL_ADD(V, 10, 0);
  }
  TRIM(U);
  if (U.empty()) {
    VALUE = 0;
    return true;
  }
  // The binary exponent E that puts U / V / 2^E in [2^52, 2^53), or the
  // smallest there is (a subnormal): the quotient is then its 53 bits.
  int E = BIT_LENGTH(U) - BIT_LENGTH(V) - 53;
  for (;;) {
    const BIG UE = E < 0 ? SHIFTED(U, -E) : U, VE = E > 0 ? SHIFTED(V, E) : V;
    if (E > -1074 && COMPARE(UE, SHIFTED(VE, 52)) < 0) {
      --E;
      continue;
    }
    if (COMPARE(UE, SHIFTED(VE, 53)) >= 0) {
      ++E;
      continue;
    }
    break;
  }
  if (E < -1074) E = -1074;
  BIG R = E < 0 ? SHIFTED(U, -E) : U;
  const BIG D = E > 0 ? SHIFTED(V, E) : V;
  uint64_t Q = 0;
  for (int BIT = 53; BIT >= 0; --BIT) {
    const BIG DB = SHIFTED(D, BIT);
    if (COMPARE(R, DB) >= 0) {
      SUBTRACT(R, DB);
      Q |= 1ULL << BIT;
    }
  }
  // Half away from the quotient rounds up, an exact half to the even one.
  const int HALF = COMPARE(SHIFTED(R, 1), D);
  if (HALF > 0 || (HALF == 0 && (Q & 1))) ++Q;
  if (Q == 1ULL << 53) {
    Q >>= 1;
    ++E;
  }
  // Beyond the largest double, or so small that nothing of it is left.
  if (E + 52 > 1023 || Q == 0) return false;
  // Q * 2^E from its bits: Q has all 53 bits unless the value is a
  // subnormal, whose exponent field is zero. (Not ldexp: that alone would
  // bring the maths library into every program that reads a number.)
  const uint64_t BITS = Q < (1ULL << 52) ? Q : (uint64_t(E + 1075) << 52) | (Q & ((1ULL << 52) - 1));
  std::memcpy(&VALUE, &BITS, sizeof VALUE);
  return true;
}

}   // namespace DECIMAL

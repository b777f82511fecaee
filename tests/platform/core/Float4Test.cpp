// Float4 in the form the build uses (SSE2 on x86-64).
#define FLOAT4_SUITE Float4
#include "Float4Cases.hpp"

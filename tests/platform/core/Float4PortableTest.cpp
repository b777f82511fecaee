// Float4 in its plain form, the one machines without SSE2 build.
#define QV_FLOAT4_PORTABLE
#define FLOAT4_SUITE Float4Portable
#include "Float4Cases.hpp"

#include "classlib/out_of_memory.h"

#include "classlib/exceptions.h"

void ThrowMemoryException() { throw CMemoryException(); }

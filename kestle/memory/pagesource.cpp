#include "kestle/memory/pagesource.h"

namespace Kestle {

void* PageSource::Allocate(void*, size_t, uint32_t) { return nullptr; }

bool PageSource::Free(void*, size_t, uint32_t) { return false; }

bool PageSource::Query(const void*, PageQueryRecord*) { return false; }

} // namespace Kestle

#pragma once
// The library's global object: the library-wide registries, built on the first
// start and destroyed on the last stop. Each registry publishes its address in a
// process-wide pointer that its users read and treat null as failure.

namespace Vesk {

class DataIndex;
class ResourceRegistry;

class GlobalObject {
public:
    // Null when the host has no memory.
    static GlobalObject* Create();
    static void Destroy(GlobalObject* object);

private:
    GlobalObject() = default;
    bool m_pageRegistry = false;
    ResourceRegistry* m_imageStreams = nullptr;
    ResourceRegistry* m_imageMovies = nullptr;
    ResourceRegistry* m_movieFiles = nullptr;
    DataIndex* m_dataIndex = nullptr;
};

} // namespace Vesk

#include "platform/d3d9/headlessdevice.h"

#include "platform/d3d9/shadercontainer.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace Platform::D3d9 {

uint32_t FormatBytes(Format format) {
    switch (format) {
    case kFmtA8:
    case kFmtL8:
        return 1;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtA8L8:
    case kFmtV8U8:
    case kFmtD16:
    case kFmtD16Lockable:
    case kFmtIndex16:
    case kFmtR16F:
        return 2;
    case kFmtR8G8B8:
        return 3;
    case kFmtA16B16G16R16:
    case kFmtA16B16G16R16F:
    case kFmtG32R32F:
    case kFmtDxt1:
        return 8;
    case kFmtA32B32G32R32F:
    case kFmtDxt2:
    case kFmtDxt3:
    case kFmtDxt4:
    case kFmtDxt5:
        return 16;
    default:
        return 4;
    }
}

bool IsBlockCompressed(Format format) {
    return format == kFmtDxt1 || format == kFmtDxt2 || format == kFmtDxt3 || format == kFmtDxt4 ||
           format == kFmtDxt5;
}

namespace {

// One image: a surface, or one level (and face or slice set) of a texture.
struct HeadlessImage {
    uint32_t width, height, depth;
    Format format;
    std::vector<uint8_t> bytes;
    uint32_t Pitch() const {
        return IsBlockCompressed(format) ? ((width + 3) / 4) * FormatBytes(format) : width * FormatBytes(format);
    }
    uint32_t Rows() const { return IsBlockCompressed(format) ? (height + 3) / 4 : height; }
    HeadlessImage(uint32_t w, uint32_t h, uint32_t d, Format f) : width(w ? w : 1), height(h ? h : 1),
                                                                  depth(d ? d : 1), format(f) {
        bytes.assign(size_t(Pitch()) * Rows() * depth, 0);
    }
};
using ImagePtr = std::shared_ptr<HeadlessImage>;

// The part every headless object shares: its creation number and its core.
struct HeadlessTag {
    virtual ~HeadlessTag() = default;
    uint32_t serial = 0;
};

enum class BlockOp : uint8_t { kRender, kSampler, kStage, kTexture, kStream, kIndices, kViewport, kScissor,
                               kVertexShader, kPixelShader, kDeclaration, kVsF, kVsI, kVsB, kPsF, kPsI, kPsB };
struct BlockEntry {
    explicit BlockEntry(BlockOp o, uint32_t x = 0, uint32_t y = 0, uint32_t z = 0, Unknown* obj = nullptr,
                        Viewport v = Viewport{}, Rect r = Rect{})
        : op(o), a(x), b(y), c(z), object(obj), viewport(v), rect(r) {}
    BlockOp op;
    uint32_t a, b, c;
    Unknown* object;
    Viewport viewport;
    Rect rect;
    std::vector<uint32_t> data;
};

class HeadlessStateBlockImpl;

} // namespace

class HeadlessCore {
public:
    HeadlessProfile profile;
    HeadlessState state{};
    // Bound objects (not referenced: a destroyed object unbinds itself).
    BaseTexture* textures[HeadlessState::kSamplerSlots] = {};
    VertexBuffer* streams[2] = {};
    IndexBuffer* indices = nullptr;
    Surface* renderTargets[4] = {};
    Surface* depthStencil = nullptr;
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    VertexDeclaration* declaration = nullptr;

    std::vector<std::string> log;
    CallLogMode logMode = CallLogMode::kFull;
    uint64_t callCount = 0;
    bool quiet = false;
    uint32_t liveDefault = 0;
    uint32_t nextSerial = 1;
    std::string lastShaderError;
    HeadlessStateBlockImpl* recordingBlock = nullptr;
    std::vector<HeadlessStateBlockImpl*> blocks;
    bool inScene = false;
    Device* device = nullptr;  // null once the device is gone: its blocks apply nothing

    void Forget(Unknown* object);
};

namespace {

template <typename Interface>
class HeadlessObject : public Interface, public HeadlessTag {
public:
    HeadlessObject(std::shared_ptr<HeadlessCore> core, bool countsAsDefault)
        : m_core(std::move(core)), m_countsAsDefault(countsAsDefault) {
        serial = m_core->nextSerial++;
        if (m_countsAsDefault)
            ++m_core->liveDefault;
    }
    ~HeadlessObject() override {
        if (m_countsAsDefault)
            --m_core->liveDefault;
        m_core->Forget(this);
    }
    uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    std::shared_ptr<HeadlessCore> m_core;

private:
    std::atomic<uint32_t> m_refs{1};
    bool m_countsAsDefault;
};

Result LockImage(HeadlessImage& image, LockedRect* locked, const Rect* rect) {
    if (!locked)
        return kErrInvalidCall;
    uint32_t x = 0, y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(image.width) ||
            rect->bottom > int32_t(image.height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return kErrInvalidCall;
        x = uint32_t(rect->left);
        y = uint32_t(rect->top);
        if (IsBlockCompressed(image.format)) {
            x /= 4;
            y /= 4;
        }
    }
    const uint32_t bpp = FormatBytes(image.format);
    locked->pitch = int32_t(image.Pitch());
    locked->bits = image.bytes.data() + size_t(y) * image.Pitch() + size_t(x) * bpp;
    return kOk;
}

// Writes the colour's bytes (little-endian, as many as a pixel has) over the rectangle.
void FillImage(HeadlessImage& image, const Rect* rect, uint32_t color) {
    if (IsBlockCompressed(image.format))
        return;
    int32_t l = 0, t = 0, r = int32_t(image.width), b = int32_t(image.height);
    if (rect) {
        l = rect->left > 0 ? rect->left : 0;
        t = rect->top > 0 ? rect->top : 0;
        r = rect->right < r ? rect->right : r;
        b = rect->bottom < b ? rect->bottom : b;
    }
    const uint32_t bpp = FormatBytes(image.format);
    uint8_t pixel[16];
    for (uint32_t i = 0; i < bpp; ++i)
        pixel[i] = uint8_t(color >> (8 * (i % 4)));
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x)
            std::memcpy(image.bytes.data() + size_t(y) * image.Pitch() + size_t(x) * bpp, pixel, bpp);
}

class HeadlessSurfaceImpl final : public HeadlessObject<Surface> {
public:
    HeadlessSurfaceImpl(std::shared_ptr<HeadlessCore> core, ImagePtr image, Pool pool, uint32_t usage,
                        bool countsAsDefault, uint32_t multiSample = 0)
        : HeadlessObject(std::move(core), countsAsDefault), m_image(std::move(image)), m_pool(pool),
          m_usage(usage), m_multiSample(multiSample) {}
    ResourceType GetType() override { return kRtypeSurface; }
    Pool GetPool() override { return m_pool; }
    Result GetDesc(SurfaceDesc* d) override {
        if (!d)
            return kErrInvalidCall;
        *d = SurfaceDesc{m_image->format, kRtypeSurface, m_usage, m_pool, m_multiSample, 0,
                         m_image->width, m_image->height};
        return kOk;
    }
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t) override {
        return LockImage(*m_image, locked, rect);
    }
    Result UnlockRect() override { return kOk; }
    HeadlessImage& Image() { return *m_image; }
    uint32_t Usage() const { return m_usage; }

private:
    ImagePtr m_image;
    Pool m_pool;
    uint32_t m_usage;
    uint32_t m_multiSample;
};

std::vector<ImagePtr> MakeChain(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, Format f) {
    std::vector<ImagePtr> chain;
    for (uint32_t i = 0; i < levels; ++i) {
        chain.push_back(std::make_shared<HeadlessImage>(w, h, d, f));
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        d = d > 1 ? d / 2 : 1;
    }
    return chain;
}

uint32_t ChainLength(uint32_t w, uint32_t h, uint32_t d, uint32_t levels) {
    uint32_t m = w > h ? w : h;
    m = m > d ? m : d;
    uint32_t full = 1;
    while (m > 1) {
        m >>= 1;
        ++full;
    }
    return levels == 0 || levels > full ? full : levels;
}

class HeadlessTextureImpl final : public HeadlessObject<Texture> {
public:
    HeadlessTextureImpl(std::shared_ptr<HeadlessCore> core, uint32_t w, uint32_t h, uint32_t levels,
                        uint32_t usage, Format f, Pool pool)
        : HeadlessObject(std::move(core), pool == kPoolDefault), m_levels(MakeChain(w, h, 1, levels, f)),
          m_usage(usage), m_pool(pool) {}
    ResourceType GetType() override { return kRtypeTexture; }
    Pool GetPool() override { return m_pool; }
    uint32_t GetLevelCount() override { return uint32_t(m_levels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* d) override {
        if (level >= m_levels.size() || !d)
            return kErrInvalidCall;
        const HeadlessImage& i = *m_levels[level];
        *d = SurfaceDesc{i.format, kRtypeSurface, m_usage, m_pool, 0, 0, i.width, i.height};
        return kOk;
    }
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override {
        if (level >= m_levels.size() || !surface)
            return kErrInvalidCall;
        *surface = new HeadlessSurfaceImpl(m_core, m_levels[level], m_pool, m_usage, false);
        return kOk;
    }
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t) override {
        if (level >= m_levels.size())
            return kErrInvalidCall;
        return LockImage(*m_levels[level], locked, rect);
    }
    Result UnlockRect(uint32_t level) override { return level < m_levels.size() ? kOk : kErrInvalidCall; }

private:
    std::vector<ImagePtr> m_levels;
    uint32_t m_usage;
    Pool m_pool;
};

class HeadlessCubeTextureImpl final : public HeadlessObject<CubeTexture> {
public:
    HeadlessCubeTextureImpl(std::shared_ptr<HeadlessCore> core, uint32_t edge, uint32_t levels, uint32_t usage,
                            Format f, Pool pool)
        : HeadlessObject(std::move(core), pool == kPoolDefault), m_usage(usage), m_pool(pool) {
        for (auto& face : m_faces)
            face = MakeChain(edge, edge, 1, levels, f);
    }
    ResourceType GetType() override { return kRtypeCubeTexture; }
    Pool GetPool() override { return m_pool; }
    uint32_t GetLevelCount() override { return uint32_t(m_faces[0].size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* d) override {
        if (level >= m_faces[0].size() || !d)
            return kErrInvalidCall;
        const HeadlessImage& i = *m_faces[0][level];
        *d = SurfaceDesc{i.format, kRtypeSurface, m_usage, m_pool, 0, 0, i.width, i.height};
        return kOk;
    }
    Result GetCubeMapSurface(CubeFace face, uint32_t level, Surface** surface) override {
        if (face >= kCubeFaceCount || level >= m_faces[0].size() || !surface)
            return kErrInvalidCall;
        *surface = new HeadlessSurfaceImpl(m_core, m_faces[face][level], m_pool, m_usage, false);
        return kOk;
    }
    Result LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t) override {
        if (face >= kCubeFaceCount || level >= m_faces[0].size())
            return kErrInvalidCall;
        return LockImage(*m_faces[face][level], locked, rect);
    }
    Result UnlockRect(CubeFace face, uint32_t level) override {
        return face < kCubeFaceCount && level < m_faces[0].size() ? kOk : kErrInvalidCall;
    }

private:
    std::vector<ImagePtr> m_faces[kCubeFaceCount];
    uint32_t m_usage;
    Pool m_pool;
};

class HeadlessVolumeTextureImpl final : public HeadlessObject<VolumeTexture> {
public:
    HeadlessVolumeTextureImpl(std::shared_ptr<HeadlessCore> core, uint32_t w, uint32_t h, uint32_t d,
                              uint32_t levels, Format f, Pool pool)
        : HeadlessObject(std::move(core), pool == kPoolDefault), m_levels(MakeChain(w, h, d, levels, f)),
          m_pool(pool) {}
    ResourceType GetType() override { return kRtypeVolumeTexture; }
    Pool GetPool() override { return m_pool; }
    uint32_t GetLevelCount() override { return uint32_t(m_levels.size()); }
    Result LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t) override {
        if (level >= m_levels.size() || !locked)
            return kErrInvalidCall;
        HeadlessImage& i = *m_levels[level];
        const uint32_t slice = i.Pitch() * i.Rows();
        size_t at = 0;
        if (box) {
            if (box->right > i.width || box->bottom > i.height || box->back > i.depth || box->left >= box->right ||
                box->top >= box->bottom || box->front >= box->back)
                return kErrInvalidCall;
            const uint32_t bx = IsBlockCompressed(i.format) ? box->left / 4 : box->left;
            const uint32_t by = IsBlockCompressed(i.format) ? box->top / 4 : box->top;
            at = size_t(box->front) * slice + size_t(by) * i.Pitch() + size_t(bx) * FormatBytes(i.format);
        }
        *locked = LockedBox{int32_t(i.Pitch()), int32_t(slice), i.bytes.data() + at};
        return kOk;
    }
    Result UnlockBox(uint32_t level) override { return level < m_levels.size() ? kOk : kErrInvalidCall; }

private:
    std::vector<ImagePtr> m_levels;
    Pool m_pool;
};

template <typename Interface, ResourceType kType>
class HeadlessBufferImpl final : public HeadlessObject<Interface> {
public:
    HeadlessBufferImpl(std::shared_ptr<HeadlessCore> core, uint32_t length, Pool pool, Format format)
        : HeadlessObject<Interface>(std::move(core), pool == kPoolDefault), m_bytes(length, 0), m_pool(pool),
          m_format(format) {}
    ResourceType GetType() override { return kType; }
    Pool GetPool() override { return m_pool; }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        if (!data || offset > m_bytes.size() || size > m_bytes.size() - offset)
            return kErrInvalidCall;
        *data = m_bytes.data() + offset;
        return kOk;
    }
    Result Unlock() override { return kOk; }
    uint32_t GetLength() override { return uint32_t(m_bytes.size()); }
    Format GetFormat() { return m_format; }

private:
    std::vector<uint8_t> m_bytes;
    Pool m_pool;
    Format m_format;
};
using HeadlessVertexBufferImpl = HeadlessBufferImpl<VertexBuffer, kRtypeVertexBuffer>;

class HeadlessIndexBufferImpl final : public HeadlessObject<IndexBuffer> {
public:
    HeadlessIndexBufferImpl(std::shared_ptr<HeadlessCore> core, uint32_t length, Pool pool, Format format)
        : HeadlessObject(std::move(core), pool == kPoolDefault), m_bytes(length, 0), m_pool(pool),
          m_format(format) {}
    ResourceType GetType() override { return kRtypeIndexBuffer; }
    Pool GetPool() override { return m_pool; }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
        if (!data || offset > m_bytes.size() || size > m_bytes.size() - offset)
            return kErrInvalidCall;
        *data = m_bytes.data() + offset;
        return kOk;
    }
    Result Unlock() override { return kOk; }
    uint32_t GetLength() override { return uint32_t(m_bytes.size()); }
    Format GetFormat() override { return m_format; }

private:
    std::vector<uint8_t> m_bytes;
    Pool m_pool;
    Format m_format;
};

class HeadlessDeclarationImpl final : public HeadlessObject<VertexDeclaration> {
public:
    HeadlessDeclarationImpl(std::shared_ptr<HeadlessCore> core, std::vector<VertexElement> elements)
        : HeadlessObject(std::move(core), false), m_elements(std::move(elements)) {}
    Result GetDeclaration(VertexElement* elements, uint32_t* count) override {
        if (!count)
            return kErrInvalidCall;
        if (elements) {
            const uint32_t n = *count < m_elements.size() ? *count : uint32_t(m_elements.size());
            std::memcpy(elements, m_elements.data(), n * sizeof(VertexElement));
        }
        *count = uint32_t(m_elements.size());
        return kOk;
    }

private:
    std::vector<VertexElement> m_elements;
};

template <typename Interface>
class HeadlessShaderImpl final : public HeadlessObject<Interface> {
public:
    HeadlessShaderImpl(std::shared_ptr<HeadlessCore> core, const void* bytes, uint32_t size, bool empty)
        : HeadlessObject<Interface>(std::move(core), false), m_empty(empty) {
        if (!empty)
            m_bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    }
    Result GetFunction(void* data, uint32_t* size) override {
        if (!size)
            return kErrInvalidCall;
        if (data && *size >= m_bytes.size())
            std::memcpy(data, m_bytes.data(), m_bytes.size());
        *size = uint32_t(m_bytes.size());
        return kOk;
    }
    bool IsEmpty() const { return m_empty; }

private:
    std::vector<uint8_t> m_bytes;
    bool m_empty;
};
using HeadlessVertexShaderImpl = HeadlessShaderImpl<VertexShader>;
using HeadlessPixelShaderImpl = HeadlessShaderImpl<PixelShader>;

class HeadlessQueryImpl final : public HeadlessObject<Query> {
public:
    HeadlessQueryImpl(std::shared_ptr<HeadlessCore> core, QueryType type)
        : HeadlessObject(std::move(core), false), m_type(type) {}
    QueryType GetType() override { return m_type; }
    Result Issue(uint32_t flags) override {
        if (flags & kIssueEnd)
            m_done = true;
        return kOk;
    }
    // Occlusion answers zero pixels, an event answers done; both once issued.
    Result GetData(void* data, uint32_t size, uint32_t) override {
        if (!m_done)
            return kFalse;
        if (data && size >= 4)
            std::memset(data, 0, 4);
        if (data && m_type == kQueryEvent && size >= 1)
            *static_cast<uint8_t*>(data) = 1;
        return kOk;
    }

private:
    QueryType m_type;
    bool m_done = false;
};

class HeadlessSwapChainImpl final : public HeadlessObject<SwapChain> {
public:
    HeadlessSwapChainImpl(std::shared_ptr<HeadlessCore> core, const PresentParameters& p)
        : HeadlessObject(std::move(core), true) {
        m_back = new HeadlessSurfaceImpl(m_core, std::make_shared<HeadlessImage>(p.backBufferWidth,
                                                                                 p.backBufferHeight, 1,
                                                                                 p.backBufferFormat == kFmtUnknown
                                                                                     ? kFmtX8R8G8B8
                                                                                     : p.backBufferFormat),
                                         kPoolDefault, kUsageRenderTarget, false);
    }
    ~HeadlessSwapChainImpl() override { m_back->Release(); }
    Result Present(const Rect*, const Rect*, WindowHandle, const void*, uint32_t) override { return kOk; }
    Result GetBackBuffer(uint32_t index, Surface** surface) override {
        if (index != 0 || !surface)
            return kErrInvalidCall;
        m_back->AddRef();
        *surface = m_back;
        return kOk;
    }

private:
    HeadlessSurfaceImpl* m_back;
};

class HeadlessStateBlockImpl final : public HeadlessObject<StateBlock> {
public:
    explicit HeadlessStateBlockImpl(std::shared_ptr<HeadlessCore> core) : HeadlessObject(std::move(core), true) {
        m_core->blocks.push_back(this);
    }
    ~HeadlessStateBlockImpl() override {
        auto& b = m_core->blocks;
        for (size_t i = 0; i < b.size(); ++i)
            if (b[i] == this) {
                b.erase(b.begin() + long(i));
                break;
            }
        if (m_core->recordingBlock == this)
            m_core->recordingBlock = nullptr;
    }
    Result Apply() override;
    std::vector<BlockEntry> entries;
};

} // namespace

void HeadlessCore::Forget(Unknown* object) {
    for (auto& t : textures)
        if (t == object)
            t = nullptr;
    for (uint32_t i = 0; i < HeadlessState::kSamplerSlots; ++i)
        if (!textures[i])
            state.textures[i] = 0;
    for (uint32_t i = 0; i < 2; ++i)
        if (streams[i] == object) {
            streams[i] = nullptr;
            state.streamBuffers[i] = 0;
        }
    if (indices == object) {
        indices = nullptr;
        state.indices = 0;
    }
    for (uint32_t i = 0; i < 4; ++i)
        if (renderTargets[i] == object) {
            renderTargets[i] = nullptr;
            state.renderTargets[i] = 0;
        }
    if (depthStencil == object) {
        depthStencil = nullptr;
        state.depthStencil = 0;
    }
    if (vertexShader == object) {
        vertexShader = nullptr;
        state.vertexShader = 0;
    }
    if (pixelShader == object) {
        pixelShader = nullptr;
        state.pixelShader = 0;
    }
    if (declaration == object) {
        declaration = nullptr;
        state.vertexDeclaration = 0;
    }
    for (HeadlessStateBlockImpl* b : blocks)
        for (BlockEntry& e : b->entries)
            if (e.object == object)
                e.object = nullptr;
}

// ---- device ----

namespace {

struct LogArg {
    enum Kind { kU, kI, kF, kO, kS } kind;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
    const char* s = nullptr;
    LogArg(uint32_t v) : kind(kU), u(v) {}
    LogArg(int32_t v) : kind(kI), i(v) {}
    LogArg(float v) : kind(kF), f(v) {}
    LogArg(const char* v) : kind(kS), s(v) {}
    LogArg(const Unknown* v) : kind(kO), u(HeadlessDevice::SerialOf(v)) {}
};

uint32_t SamplerSlot(uint32_t sampler) {
    if (sampler < kPixelSamplerCount)
        return sampler;
    if (sampler >= kVertexTextureSampler0 && sampler < kVertexTextureSampler0 + kVertexSamplerCount)
        return kPixelSamplerCount + sampler - kVertexTextureSampler0;
    return ~0u;
}

template <typename T>
T* AddRefd(T* object) {
    if (object)
        object->AddRef();
    return object;
}

} // namespace

// Counts the call; true when its line is wanted in the log too.
static inline bool HeadlessCounts(HeadlessCore& core) {
    if (core.quiet)
        return false;
    ++core.callCount;
    return core.logMode == CallLogMode::kFull;
}

static void HeadlessLog(HeadlessCore& core, const char* name, std::initializer_list<LogArg> args) {
    std::string line = name;
    line += '(';
    bool first = true;
    char buffer[48];
    for (const LogArg& a : args) {
        if (!first)
            line += ", ";
        first = false;
        switch (a.kind) {
        case LogArg::kU:
            std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(a.u));
            break;
        case LogArg::kI:
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(a.i));
            break;
        case LogArg::kF:
            std::snprintf(buffer, sizeof buffer, "%g", a.f);
            break;
        case LogArg::kO:
            if (a.u)
                std::snprintf(buffer, sizeof buffer, "#%llu", static_cast<unsigned long long>(a.u));
            else
                std::snprintf(buffer, sizeof buffer, "null");
            break;
        case LogArg::kS:
            std::snprintf(buffer, sizeof buffer, "%s", a.s);
            break;
        }
        line += buffer;
    }
    line += ')';
    core.log.push_back(std::move(line));
}

uint32_t HeadlessDevice::SerialOf(const Unknown* object) {
    if (!object)
        return 0;
    const auto* tag = dynamic_cast<const HeadlessTag*>(object);
    return tag ? tag->serial : 0;
}

HeadlessDevice::HeadlessDevice(HeadlessFactory* factory, const PresentParameters& p)
    : m_core(std::make_shared<HeadlessCore>()), m_factory(factory) {
    m_factory->AddRef();
    m_core->device = this;
    m_core->profile = factory->GetProfile();
    m_core->nextSerial = 1;
    HeadlessState& s = m_core->state;
    // The documented power-on values of the common states; the rest start at zero.
    s.renderStates[Rs::kZEnable] = p.enableAutoDepthStencil ? 1 : 0;
    s.renderStates[Rs::kFillMode] = 3;
    s.renderStates[Rs::kShadeMode] = 2;
    s.renderStates[Rs::kZWriteEnable] = 1;
    s.renderStates[Rs::kSrcBlend] = 2;
    s.renderStates[Rs::kDestBlend] = 1;
    s.renderStates[Rs::kCullMode] = 2;
    s.renderStates[Rs::kZFunc] = 4;
    s.renderStates[Rs::kAlphaFunc] = 8;
    s.renderStates[Rs::kColorWriteEnable] = 15;
    s.renderStates[Rs::kStencilMask] = 0xFFFFFFFFu;
    s.renderStates[Rs::kStencilWriteMask] = 0xFFFFFFFFu;
    for (auto& sampler : s.samplerStates) {
        sampler[Samp::kAddressU] = sampler[Samp::kAddressV] = sampler[Samp::kAddressW] = kTaddressWrap;
        sampler[Samp::kMagFilter] = sampler[Samp::kMinFilter] = kTexfPoint;
        sampler[Samp::kMaxAnisotropy] = 1;
    }
    const Format back = p.backBufferFormat == kFmtUnknown ? kFmtX8R8G8B8 : p.backBufferFormat;
    auto* backBuffer = new HeadlessSurfaceImpl(
        m_core, std::make_shared<HeadlessImage>(p.backBufferWidth, p.backBufferHeight, 1, back), kPoolDefault,
        kUsageRenderTarget, false);
    m_core->renderTargets[0] = backBuffer;
    s.renderTargets[0] = backBuffer->serial;
    if (p.enableAutoDepthStencil) {
        auto* depth = new HeadlessSurfaceImpl(
            m_core, std::make_shared<HeadlessImage>(p.backBufferWidth, p.backBufferHeight, 1,
                                                    p.autoDepthStencilFormat),
            kPoolDefault, kUsageDepthStencil, false);
        m_core->depthStencil = depth;
        s.depthStencil = depth->serial;
    }
    s.viewport = Viewport{0, 0, backBuffer->Image().width, backBuffer->Image().height, 0.0f, 1.0f};
    m_implicit[0] = backBuffer;
    m_implicit[1] = m_core->depthStencil;
    m_powerOn = s;
}

HeadlessDevice::~HeadlessDevice() {
    m_core->device = nullptr;
    for (Unknown* o : m_implicit)
        if (o)
            o->Release();
    m_factory->Release();
}

uint32_t HeadlessDevice::AddRef() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
uint32_t HeadlessDevice::Release() {
    const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

const std::vector<std::string>& HeadlessDevice::GetCallLog() const { return m_core->log; }
void HeadlessDevice::ClearCallLog() {
    m_core->log.clear();
    m_core->callCount = 0;
}
void HeadlessDevice::SetCallLogMode(CallLogMode mode) { m_core->logMode = mode; }
uint64_t HeadlessDevice::GetCallCount() const { return m_core->callCount; }
const HeadlessState& HeadlessDevice::GetState() const { return m_core->state; }
uint32_t HeadlessDevice::GetLiveDefaultCount() const { return m_core->liveDefault; }
const std::string& HeadlessDevice::GetLastShaderError() const { return m_core->lastShaderError; }

Result HeadlessDevice::GetFactory(Factory** factory) {
    if (!factory)
        return kErrInvalidCall;
    *factory = AddRefd(m_factory);
    return kOk;
}

Result HeadlessDevice::TestCooperativeLevel() {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "TestCooperativeLevel", {});
    return m_factory->TakeScriptedResult(ScriptedCall::kTestCooperativeLevel);
}

Result HeadlessDevice::Reset(PresentParameters* p) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "Reset", {});
    const Result scripted = m_factory->TakeScriptedResult(ScriptedCall::kReset);
    if (Failed(scripted))
        return scripted;
    if (!p || m_core->liveDefault != 0)
        return kErrInvalidCall;
    // Reset returns every state to its power-on value and unbinds everything but the
    // implicit targets.
    HeadlessCore& c = *m_core;
    for (auto& t : c.textures)
        t = nullptr;
    c.streams[0] = c.streams[1] = nullptr;
    c.indices = nullptr;
    c.vertexShader = nullptr;
    c.pixelShader = nullptr;
    c.declaration = nullptr;
    for (uint32_t i = 1; i < 4; ++i)
        c.renderTargets[i] = nullptr;
    c.renderTargets[0] = static_cast<Surface*>(m_implicit[0]);
    c.depthStencil = static_cast<Surface*>(m_implicit[1]);
    HeadlessState fresh{};
    std::memcpy(fresh.renderStates, m_powerOn.renderStates, sizeof fresh.renderStates);
    std::memcpy(fresh.samplerStates, m_powerOn.samplerStates, sizeof fresh.samplerStates);
    fresh.renderTargets[0] = m_powerOn.renderTargets[0];
    fresh.depthStencil = m_powerOn.depthStencil;
    fresh.viewport = m_powerOn.viewport;
    c.state = fresh;
    return scripted;
}

Result HeadlessDevice::Present(const Rect*, const Rect*, WindowHandle, const void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "Present", {});
    return m_factory->TakeScriptedResult(ScriptedCall::kPresent);
}

Result HeadlessDevice::GetDeviceCaps(Caps* caps) { return m_factory->GetDeviceCaps(0, kDevTypeHal, caps); }

Result HeadlessDevice::BeginScene() {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "BeginScene", {});
    if (m_core->inScene)
        return kErrInvalidCall;
    m_core->inScene = true;
    return kOk;
}

Result HeadlessDevice::EndScene() {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "EndScene", {});
    if (!m_core->inScene)
        return kErrInvalidCall;
    m_core->inScene = false;
    return kOk;
}

Result HeadlessDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                             uint32_t stencil) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "Clear", {count, flags, color, z, stencil});
    if ((count && !rects) || (!count && rects))
        return kErrInvalidCall;
    auto clearImage = [&](Surface* s, uint32_t value) {
        if (!s)
            return;
        auto* impl = static_cast<HeadlessSurfaceImpl*>(s);
        if (count == 0)
            FillImage(impl->Image(), nullptr, value);
        for (uint32_t i = 0; i < count; ++i)
            FillImage(impl->Image(), &rects[i], value);
    };
    if (flags & kClearTarget)
        clearImage(m_core->renderTargets[0], color);
    if ((flags & (kClearZBuffer | kClearStencil)) && m_core->depthStencil) {
        auto* d = static_cast<HeadlessSurfaceImpl*>(m_core->depthStencil);
        const float zc = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
        const uint32_t value = FormatBytes(d->Image().format) == 2
                                   ? uint32_t(zc * 65535.0f + 0.5f)
                                   : (uint32_t(zc * 16777215.0f + 0.5f) << 8) | (stencil & 0xFF);
        clearImage(d, value);
    }
    return kOk;
}

#define KV_HEADLESS_CAPTURE(...)                                                                                  \
    if (m_core->recordingBlock) {                                                                                \
        BlockEntry e{__VA_ARGS__};                                                                               \
        m_core->recordingBlock->entries.push_back(std::move(e));                                                  \
        return kOk;                                                                                              \
    }

Result HeadlessDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetRenderState", {state, value});
    if (state >= Rs::kCount)
        return kErrInvalidCall;
    KV_HEADLESS_CAPTURE(BlockOp::kRender, state, value)
    m_core->state.renderStates[state] = value;
    return kOk;
}

Result HeadlessDevice::GetRenderState(uint32_t state, uint32_t* value) {
    if (state >= Rs::kCount || !value)
        return kErrInvalidCall;
    *value = m_core->state.renderStates[state];
    return kOk;
}

Result HeadlessDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetSamplerState", {sampler, type, value});
    const uint32_t slot = SamplerSlot(sampler);
    if (slot == ~0u || type >= Samp::kStateCount)
        return kErrInvalidCall;
    KV_HEADLESS_CAPTURE(BlockOp::kSampler, sampler, type, value)
    m_core->state.samplerStates[slot][type] = value;
    return kOk;
}

Result HeadlessDevice::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) {
    const uint32_t slot = SamplerSlot(sampler);
    if (slot == ~0u || type >= Samp::kStateCount || !value)
        return kErrInvalidCall;
    *value = m_core->state.samplerStates[slot][type];
    return kOk;
}

Result HeadlessDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetTextureStageState", {stage, type, value});
    if (stage >= Tss::kStageCount || type >= Tss::kStateCount)
        return kErrInvalidCall;
    KV_HEADLESS_CAPTURE(BlockOp::kStage, stage, type, value)
    m_core->state.stageStates[stage][type] = value;
    return kOk;
}

Result HeadlessDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
    if (stage >= Tss::kStageCount || type >= Tss::kStateCount || !value)
        return kErrInvalidCall;
    *value = m_core->state.stageStates[stage][type];
    return kOk;
}

Result HeadlessDevice::SetTexture(uint32_t sampler, BaseTexture* texture) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetTexture", {sampler, static_cast<const Unknown*>(texture)});
    const uint32_t slot = SamplerSlot(sampler);
    if (slot == ~0u || (texture && texture->GetPool() == kPoolSystemMem))
        return kErrInvalidCall;
    KV_HEADLESS_CAPTURE(BlockOp::kTexture, sampler, 0, 0, texture)
    m_core->textures[slot] = texture;
    m_core->state.textures[slot] = SerialOf(texture);
    return kOk;
}

Result HeadlessDevice::GetTexture(uint32_t sampler, BaseTexture** texture) {
    const uint32_t slot = SamplerSlot(sampler);
    if (slot == ~0u || !texture)
        return kErrInvalidCall;
    *texture = AddRefd(m_core->textures[slot]);
    return kOk;
}

Result HeadlessDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetStreamSource", {stream, static_cast<const Unknown*>(buffer), offset, stride});
    if (stream >= 2 || (buffer && buffer->GetPool() == kPoolSystemMem))
        return kErrInvalidCall;
    KV_HEADLESS_CAPTURE(BlockOp::kStream, stream, offset, stride, buffer)
    m_core->streams[stream] = buffer;
    m_core->state.streamBuffers[stream] = SerialOf(buffer);
    m_core->state.streamOffsets[stream] = offset;
    m_core->state.streamStrides[stream] = stride;
    return kOk;
}

Result HeadlessDevice::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset,
                                       uint32_t* stride) {
    if (stream >= 2 || !buffer || !offset || !stride)
        return kErrInvalidCall;
    *buffer = AddRefd(m_core->streams[stream]);
    *offset = m_core->state.streamOffsets[stream];
    *stride = m_core->state.streamStrides[stream];
    return kOk;
}

Result HeadlessDevice::SetIndices(IndexBuffer* buffer) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetIndices", {static_cast<const Unknown*>(buffer)});
    if (buffer && buffer->GetPool() == kPoolSystemMem)
        return kErrInvalidCall;
    KV_HEADLESS_CAPTURE(BlockOp::kIndices, 0, 0, 0, buffer)
    m_core->indices = buffer;
    m_core->state.indices = SerialOf(buffer);
    return kOk;
}

Result HeadlessDevice::GetIndices(IndexBuffer** buffer) {
    if (!buffer)
        return kErrInvalidCall;
    *buffer = AddRefd(m_core->indices);
    return kOk;
}

Result HeadlessDevice::SetRenderTarget(uint32_t index, Surface* surface) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetRenderTarget", {index, static_cast<const Unknown*>(surface)});
    if (index >= 4 || (index == 0 && !surface))
        return kErrInvalidCall;
    if (surface && !(static_cast<HeadlessSurfaceImpl*>(surface)->Usage() & kUsageRenderTarget))
        return kErrInvalidCall;
    m_core->renderTargets[index] = surface;
    m_core->state.renderTargets[index] = SerialOf(surface);
    // A new target resets the viewport to its size and switches the scissor test's rectangle off.
    if (surface) {
        const HeadlessImage& i = static_cast<HeadlessSurfaceImpl*>(surface)->Image();
        if (index == 0) {
            m_core->state.viewport = Viewport{0, 0, i.width, i.height, 0.0f, 1.0f};
            m_core->state.scissor = Rect{0, 0, int32_t(i.width), int32_t(i.height)};
        }
    }
    return kOk;
}

Result HeadlessDevice::GetRenderTarget(uint32_t index, Surface** surface) {
    if (index >= 4 || !surface)
        return kErrInvalidCall;
    *surface = AddRefd(m_core->renderTargets[index]);
    return *surface ? kOk : kErrNotAvailable;
}

Result HeadlessDevice::SetDepthStencilSurface(Surface* surface) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetDepthStencilSurface", {static_cast<const Unknown*>(surface)});
    if (surface && !(static_cast<HeadlessSurfaceImpl*>(surface)->Usage() & kUsageDepthStencil))
        return kErrInvalidCall;
    m_core->depthStencil = surface;
    m_core->state.depthStencil = SerialOf(surface);
    return kOk;
}

Result HeadlessDevice::GetDepthStencilSurface(Surface** surface) {
    if (!surface)
        return kErrInvalidCall;
    *surface = AddRefd(m_core->depthStencil);
    return *surface ? kOk : kErrNotAvailable;
}

Result HeadlessDevice::SetViewport(const Viewport* v) {
    if (!v)
        return kErrInvalidCall;
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetViewport", {v->x, v->y, v->width, v->height, v->minZ, v->maxZ});
    KV_HEADLESS_CAPTURE(BlockOp::kViewport, 0, 0, 0, nullptr, *v)
    m_core->state.viewport = *v;
    return kOk;
}

Result HeadlessDevice::GetViewport(Viewport* v) {
    if (!v)
        return kErrInvalidCall;
    *v = m_core->state.viewport;
    return kOk;
}

Result HeadlessDevice::SetScissorRect(const Rect* r) {
    if (!r)
        return kErrInvalidCall;
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetScissorRect", {r->left, r->top, r->right, r->bottom});
    KV_HEADLESS_CAPTURE(BlockOp::kScissor, 0, 0, 0, nullptr, Viewport{}, *r)
    m_core->state.scissor = *r;
    return kOk;
}

Result HeadlessDevice::GetScissorRect(Rect* r) {
    if (!r)
        return kErrInvalidCall;
    *r = m_core->state.scissor;
    return kOk;
}

Result HeadlessDevice::SetVertexShader(VertexShader* shader) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetVertexShader", {static_cast<const Unknown*>(shader)});
    KV_HEADLESS_CAPTURE(BlockOp::kVertexShader, 0, 0, 0, shader)
    // An empty shader (its container was refused) binds as null.
    if (shader && static_cast<HeadlessVertexShaderImpl*>(shader)->IsEmpty())
        shader = nullptr;
    m_core->vertexShader = shader;
    m_core->state.vertexShader = SerialOf(shader);
    return kOk;
}

Result HeadlessDevice::GetVertexShader(VertexShader** shader) {
    if (!shader)
        return kErrInvalidCall;
    *shader = AddRefd(m_core->vertexShader);
    return kOk;
}

Result HeadlessDevice::SetPixelShader(PixelShader* shader) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetPixelShader", {static_cast<const Unknown*>(shader)});
    KV_HEADLESS_CAPTURE(BlockOp::kPixelShader, 0, 0, 0, shader)
    if (shader && static_cast<HeadlessPixelShaderImpl*>(shader)->IsEmpty())
        shader = nullptr;
    m_core->pixelShader = shader;
    m_core->state.pixelShader = SerialOf(shader);
    return kOk;
}

Result HeadlessDevice::GetPixelShader(PixelShader** shader) {
    if (!shader)
        return kErrInvalidCall;
    *shader = AddRefd(m_core->pixelShader);
    return kOk;
}

Result HeadlessDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "SetVertexDeclaration", {static_cast<const Unknown*>(declaration)});
    KV_HEADLESS_CAPTURE(BlockOp::kDeclaration, 0, 0, 0, declaration)
    m_core->declaration = declaration;
    m_core->state.vertexDeclaration = SerialOf(declaration);
    return kOk;
}

Result HeadlessDevice::GetVertexDeclaration(VertexDeclaration** declaration) {
    if (!declaration)
        return kErrInvalidCall;
    *declaration = AddRefd(m_core->declaration);
    return kOk;
}

namespace {
// Registers of `words` 32-bit words each, in a file of `registers`.
template <typename T>
Result SetRegisters(HeadlessCore& core, BlockOp op, void* file, uint32_t registers, uint32_t words,
                    uint32_t start, const T* data, uint32_t count) {
    if (!data || start >= registers || count > registers - start)
        return kErrInvalidCall;
    if (core.recordingBlock) {
        BlockEntry e{op, start, count};
        e.data.resize(size_t(count) * words);
        std::memcpy(e.data.data(), data, e.data.size() * 4);
        core.recordingBlock->entries.push_back(std::move(e));
        return kOk;
    }
    std::memcpy(static_cast<uint32_t*>(file) + size_t(start) * words, data, size_t(count) * words * 4);
    return kOk;
}
template <typename T>
Result GetRegisters(const void* file, uint32_t registers, uint32_t words, uint32_t start, T* data, uint32_t count) {
    if (!data || start >= registers || count > registers - start)
        return kErrInvalidCall;
    std::memcpy(data, static_cast<const uint32_t*>(file) + size_t(start) * words, size_t(count) * words * 4);
    return kOk;
}
} // namespace

#define KV_HEADLESS_CONSTANTS(Name, Op, T, field, registers, words)                                             \
    Result HeadlessDevice::Set##Name(uint32_t start, const T* data, uint32_t count) {                           \
        if (HeadlessCounts(*m_core))                                                                            \
            HeadlessLog(*m_core, "Set" #Name, {start, count});                                                  \
        return SetRegisters(*m_core, BlockOp::Op, m_core->state.field, registers, words, start, data, count);   \
    }                                                                                                           \
    Result HeadlessDevice::Get##Name(uint32_t start, T* data, uint32_t count) {                                 \
        return GetRegisters(m_core->state.field, registers, words, start, data, count);                         \
    }
KV_HEADLESS_CONSTANTS(VertexShaderConstantF, kVsF, float, vsFloat, kVertexFloatRegisters, 4)
KV_HEADLESS_CONSTANTS(VertexShaderConstantI, kVsI, int32_t, vsInt, kIntRegisters, 4)
KV_HEADLESS_CONSTANTS(VertexShaderConstantB, kVsB, int32_t, vsBool, kBoolRegisters, 1)
KV_HEADLESS_CONSTANTS(PixelShaderConstantF, kPsF, float, psFloat, kPixelFloatRegisters, 4)
KV_HEADLESS_CONSTANTS(PixelShaderConstantI, kPsI, int32_t, psInt, kIntRegisters, 4)
KV_HEADLESS_CONSTANTS(PixelShaderConstantB, kPsB, int32_t, psBool, kBoolRegisters, 1)
#undef KV_HEADLESS_CONSTANTS

Result HeadlessDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "DrawPrimitive", {type, startVertex, primitiveCount});
    return m_core->state.vertexDeclaration ? kOk : kErrInvalidCall;
}

Result HeadlessDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                            uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "DrawIndexedPrimitive",
                {type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount});
    return m_core->state.vertexDeclaration && m_core->indices ? kOk : kErrInvalidCall;
}

Result HeadlessDevice::BeginStateBlock() {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "BeginStateBlock", {});
    if (m_core->recordingBlock)
        return kErrInvalidCall;
    auto* block = new HeadlessStateBlockImpl(m_core);
    m_core->recordingBlock = block;
    return kOk;
}

Result HeadlessDevice::EndStateBlock(StateBlock** block) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "EndStateBlock", {});
    if (!block || !m_core->recordingBlock)
        return kErrInvalidCall;
    *block = m_core->recordingBlock;
    m_core->recordingBlock = nullptr;
    return kOk;
}

Result HeadlessStateBlockImpl::Apply() {
    // The captured calls reach the device's state without entering its call log.
    HeadlessCore& core = *m_core;
    if (HeadlessCounts(core))
        HeadlessLog(core, "StateBlock::Apply", {static_cast<const Unknown*>(static_cast<StateBlock*>(this))});
    Device* d = core.device;
    if (core.recordingBlock || !d)
        return kErrInvalidCall;
    const bool wasQuiet = core.quiet;
    core.quiet = true;
    for (const BlockEntry& e : entries) {
        switch (e.op) {
        case BlockOp::kRender:
            d->SetRenderState(e.a, e.b);
            break;
        case BlockOp::kSampler:
            d->SetSamplerState(e.a, e.b, e.c);
            break;
        case BlockOp::kStage:
            d->SetTextureStageState(e.a, e.b, e.c);
            break;
        case BlockOp::kTexture:
            d->SetTexture(e.a, static_cast<BaseTexture*>(e.object));
            break;
        case BlockOp::kStream:
            d->SetStreamSource(e.a, static_cast<VertexBuffer*>(e.object), e.b, e.c);
            break;
        case BlockOp::kIndices:
            d->SetIndices(static_cast<IndexBuffer*>(e.object));
            break;
        case BlockOp::kViewport:
            d->SetViewport(&e.viewport);
            break;
        case BlockOp::kScissor:
            d->SetScissorRect(&e.rect);
            break;
        case BlockOp::kVertexShader:
            d->SetVertexShader(static_cast<VertexShader*>(e.object));
            break;
        case BlockOp::kPixelShader:
            d->SetPixelShader(static_cast<PixelShader*>(e.object));
            break;
        case BlockOp::kDeclaration:
            d->SetVertexDeclaration(static_cast<VertexDeclaration*>(e.object));
            break;
        case BlockOp::kVsF:
            d->SetVertexShaderConstantF(e.a, reinterpret_cast<const float*>(e.data.data()), e.b);
            break;
        case BlockOp::kVsI:
            d->SetVertexShaderConstantI(e.a, reinterpret_cast<const int32_t*>(e.data.data()), e.b);
            break;
        case BlockOp::kVsB:
            d->SetVertexShaderConstantB(e.a, reinterpret_cast<const int32_t*>(e.data.data()), e.b);
            break;
        case BlockOp::kPsF:
            d->SetPixelShaderConstantF(e.a, reinterpret_cast<const float*>(e.data.data()), e.b);
            break;
        case BlockOp::kPsI:
            d->SetPixelShaderConstantI(e.a, reinterpret_cast<const int32_t*>(e.data.data()), e.b);
            break;
        case BlockOp::kPsB:
            d->SetPixelShaderConstantB(e.a, reinterpret_cast<const int32_t*>(e.data.data()), e.b);
            break;
        }
    }
    core.quiet = wasQuiet;
    return kOk;
}

Result HeadlessDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                          uint32_t quality, int32_t lockable, Surface** surface, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateRenderTarget", {width, height, uint32_t(format), multiSample, quality, lockable});
    if (!surface || width == 0 || height == 0)
        return kErrInvalidCall;
    *surface = new HeadlessSurfaceImpl(m_core, std::make_shared<HeadlessImage>(width, height, 1, format),
                                       kPoolDefault, kUsageRenderTarget, true, multiSample);
    return kOk;
}

Result HeadlessDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                 uint32_t multiSample, uint32_t quality, int32_t discard,
                                                 Surface** surface, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateDepthStencilSurface",
                {width, height, uint32_t(format), multiSample, quality, discard});
    if (!surface || width == 0 || height == 0)
        return kErrInvalidCall;
    *surface = new HeadlessSurfaceImpl(m_core, std::make_shared<HeadlessImage>(width, height, 1, format),
                                       kPoolDefault, kUsageDepthStencil, true, multiSample);
    return kOk;
}

Result HeadlessDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                                   Surface** surface, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateOffscreenPlainSurface", {width, height, uint32_t(format), uint32_t(pool)});
    if (!surface || width == 0 || height == 0 || pool == kPoolManaged)
        return kErrInvalidCall;
    *surface = new HeadlessSurfaceImpl(m_core, std::make_shared<HeadlessImage>(width, height, 1, format), pool, 0,
                                       pool == kPoolDefault);
    return kOk;
}

Result HeadlessDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                     Format format, Pool pool, Texture** texture, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateTexture", {width, height, levels, usage, uint32_t(format), uint32_t(pool)});
    const uint32_t max = m_core->profile.maxTextureSize;
    if (!texture || width == 0 || height == 0 || width > max || height > max ||
        ((usage & (kUsageRenderTarget | kUsageDepthStencil | kUsageDynamic)) && pool == kPoolManaged))
        return kErrInvalidCall;
    *texture = new HeadlessTextureImpl(m_core, width, height, ChainLength(width, height, 1, levels), usage, format,
                                       pool);
    return kOk;
}

Result HeadlessDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                         CubeTexture** texture, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateCubeTexture", {edge, levels, usage, uint32_t(format), uint32_t(pool)});
    if (!texture || edge == 0 || edge > m_core->profile.maxTextureSize ||
        ((usage & (kUsageRenderTarget | kUsageDynamic)) && pool == kPoolManaged))
        return kErrInvalidCall;
    *texture = new HeadlessCubeTextureImpl(m_core, edge, ChainLength(edge, edge, 1, levels), usage, format, pool);
    return kOk;
}

Result HeadlessDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                           uint32_t usage, Format format, Pool pool, VolumeTexture** texture,
                                           void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateVolumeTexture",
                {width, height, depth, levels, usage, uint32_t(format), uint32_t(pool)});
    const uint32_t max = m_core->profile.maxTextureSize;
    if (!texture || width == 0 || height == 0 || depth == 0 || width > max || height > max || depth > max)
        return kErrInvalidCall;
    *texture = new HeadlessVolumeTextureImpl(m_core, width, height, depth, ChainLength(width, height, depth, levels),
                                             format, pool);
    return kOk;
}

Result HeadlessDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                          VertexBuffer** buffer, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateVertexBuffer", {length, usage, fvf, uint32_t(pool)});
    if (!buffer || length == 0 || ((usage & kUsageDynamic) && pool == kPoolManaged))
        return kErrInvalidCall;
    *buffer = new HeadlessVertexBufferImpl(m_core, length, pool, kFmtUnknown);
    return kOk;
}

Result HeadlessDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                         IndexBuffer** buffer, void*) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateIndexBuffer", {length, usage, uint32_t(format), uint32_t(pool)});
    if (!buffer || length == 0 || (format != kFmtIndex16 && format != kFmtIndex32) ||
        ((usage & kUsageDynamic) && pool == kPoolManaged))
        return kErrInvalidCall;
    *buffer = new HeadlessIndexBufferImpl(m_core, length, pool, format);
    return kOk;
}

Result HeadlessDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateVertexDeclaration", {});
    if (!elements || !declaration)
        return kErrInvalidCall;
    // Up to 64 elements and the end marker.
    std::vector<VertexElement> list;
    for (uint32_t i = 0;; ++i) {
        if (i > 64)
            return kErrInvalidCall;
        list.push_back(elements[i]);
        if (elements[i].stream == 0xFF)
            break;
    }
    *declaration = new HeadlessDeclarationImpl(m_core, std::move(list));
    return kOk;
}

Result HeadlessDevice::CreateVertexShader(const void* function, uint32_t size, VertexShader** shader) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateVertexShader", {size});
    if (!shader)
        return kErrInvalidCall;
    ShaderContainer c;
    std::string error;
    bool ok = ReadShaderContainer(function, size, &c, &error);
    if (ok && c.stage != ShaderStage::kVertex) {
        ok = false;
        error = "shader '" + c.name + "': stage: not a vertex shader";
    }
    if (!ok)
        m_core->lastShaderError = error;
    *shader = new HeadlessVertexShaderImpl(m_core, function, size, !ok);
    return kOk;
}

Result HeadlessDevice::CreatePixelShader(const void* function, uint32_t size, PixelShader** shader) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreatePixelShader", {size});
    if (!shader)
        return kErrInvalidCall;
    ShaderContainer c;
    std::string error;
    bool ok = ReadShaderContainer(function, size, &c, &error);
    if (ok && c.stage != ShaderStage::kPixel) {
        ok = false;
        error = "shader '" + c.name + "': stage: not a pixel shader";
    }
    if (!ok)
        m_core->lastShaderError = error;
    *shader = new HeadlessPixelShaderImpl(m_core, function, size, !ok);
    return kOk;
}

Result HeadlessDevice::CreateQuery(QueryType type, Query** query) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateQuery", {uint32_t(type)});
    if (type != kQueryEvent && type != kQueryOcclusion)
        return kErrNotAvailable;
    if (!query)
        return kOk;  // a null out pointer asks whether the type is supported
    *query = new HeadlessQueryImpl(m_core, type);
    return kOk;
}

Result HeadlessDevice::CreateAdditionalSwapChain(PresentParameters* p, SwapChain** swapChain) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "CreateAdditionalSwapChain", {});
    if (!p || !swapChain)
        return kErrInvalidCall;
    *swapChain = new HeadlessSwapChainImpl(m_core, *p);
    return kOk;
}

Result HeadlessDevice::ColorFill(Surface* surface, const Rect* rect, uint32_t color) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "ColorFill", {static_cast<const Unknown*>(surface), color});
    if (!surface || surface->GetPool() != kPoolDefault)
        return kErrInvalidCall;
    FillImage(static_cast<HeadlessSurfaceImpl*>(surface)->Image(), rect, color);
    return kOk;
}

Result HeadlessDevice::GetRenderTargetData(Surface* renderTarget, Surface* destSurface) {
    if (HeadlessCounts(*m_core))
        HeadlessLog(*m_core, "GetRenderTargetData",
                {static_cast<const Unknown*>(renderTarget), static_cast<const Unknown*>(destSurface)});
    if (!renderTarget || !destSurface || destSurface->GetPool() != kPoolSystemMem)
        return kErrInvalidCall;
    HeadlessImage& from = static_cast<HeadlessSurfaceImpl*>(renderTarget)->Image();
    HeadlessImage& to = static_cast<HeadlessSurfaceImpl*>(destSurface)->Image();
    if (from.width != to.width || from.height != to.height || from.format != to.format)
        return kErrInvalidCall;
    to.bytes = from.bytes;
    return kOk;
}

// ---- factory ----

HeadlessFactory::HeadlessFactory(const HeadlessProfile& profile) : m_profile(profile) {}

uint32_t HeadlessFactory::AddRef() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
uint32_t HeadlessFactory::Release() {
    const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

void HeadlessFactory::ScriptResult(ScriptedCall call, Result result) { m_script[uint32_t(call)].push_back(result); }

Result HeadlessFactory::TakeScriptedResult(ScriptedCall call) {
    auto& queue = m_script[uint32_t(call)];
    size_t& at = m_scriptAt[uint32_t(call)];
    return at < queue.size() ? queue[at++] : kOk;
}

uint32_t HeadlessFactory::GetAdapterCount() { return m_profile.adapterCount; }

Result HeadlessFactory::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier) {
    if (adapter >= m_profile.adapterCount || !identifier)
        return kErrInvalidCall;
    *identifier = AdapterIdentifier{};
    std::snprintf(identifier->driver, sizeof identifier->driver, "headless");
    std::snprintf(identifier->description, sizeof identifier->description, "Headless adapter %u", adapter);
    identifier->vendorId = m_profile.vendorId;
    identifier->deviceId = m_profile.deviceId;
    return kOk;
}

Result HeadlessFactory::GetDeviceCaps(uint32_t adapter, DeviceType, Caps* caps) {
    if (adapter >= m_profile.adapterCount || !caps)
        return kErrInvalidCall;
    *caps = Caps{};
    caps->deviceType = kDevTypeHal;
    caps->textureFilterCaps = 0x0101 | 0x0202 | 0x00020000;  // point and linear min/mag, linear mip
    if (m_profile.anisotropicMin)
        caps->textureFilterCaps |= kFilterCapsMinAnisotropic;
    if (m_profile.anisotropicMag)
        caps->textureFilterCaps |= kFilterCapsMagAnisotropic;
    caps->maxTextureWidth = caps->maxTextureHeight = caps->maxVolumeExtent = m_profile.maxTextureSize;
    caps->maxAnisotropy = m_profile.maxAnisotropy;
    caps->maxSimultaneousTextures = 8;
    caps->numSimultaneousRTs = 4;
    caps->vertexShaderVersion = m_profile.vertexShaderVersion;
    caps->pixelShaderVersion = m_profile.pixelShaderVersion;
    caps->maxVertexShaderConst = kVertexFloatRegisters;
    return kOk;
}

Result HeadlessFactory::CheckDeviceFormat(uint32_t adapter, DeviceType, Format, uint32_t usage, ResourceType,
                                          Format checkFormat) {
    if (adapter >= m_profile.adapterCount)
        return kErrInvalidCall;
    for (Format f : m_profile.unsupportedFormats)
        if (f == checkFormat)
            return kErrNotAvailable;
    if (checkFormat == kFmtG16R16 && (usage & kUsageRenderTarget) && !m_profile.g16r16RenderTarget)
        return kErrNotAvailable;
    return kOk;
}

Result HeadlessFactory::CheckDeviceFormatConversion(uint32_t adapter, DeviceType, Format source, Format target) {
    if (adapter >= m_profile.adapterCount)
        return kErrInvalidCall;
    for (const auto& pair : m_profile.refusedConversions)
        if (pair[0] == source && pair[1] == target)
            return kErrNotAvailable;
    return kOk;
}

Result HeadlessFactory::CreateDevice(uint32_t adapter, DeviceType, WindowHandle, uint32_t, PresentParameters* p,
                                     Device** device) {
    if (!device)
        return kErrInvalidCall;
    *device = nullptr;
    const Result scripted = TakeScriptedResult(ScriptedCall::kCreateDevice);
    if (Failed(scripted))
        return scripted;
    if (adapter >= m_profile.adapterCount || !p)
        return kErrInvalidCall;
    *device = new HeadlessDevice(this, *p);
    return kOk;
}

} // namespace Platform::D3d9

#pragma once
// Named unsigned options of the middleware, listed process-wide so they can be found by
// name. An immutable setting refuses changes with a warning.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class SystemSetting : public RootObject {
public:
    SystemSetting(const char* name, uint32_t value);
    ~SystemSetting() override;
    SystemSetting(const SystemSetting&) = delete;
    SystemSetting& operator=(const SystemSetting&) = delete;

    uint32_t GetValue() const { return m_value; }
    bool IsMutable() const { return !m_immutable; }
    void MakeImmutable() { m_immutable = true; }
    bool Set(uint32_t value);
    const String& GetName() const { return m_name; }

    static SystemSetting* Find(const char* name);
    static void GetAllNames(std::vector<String>& names);

    // The settings of this program, made with the list.
    static SystemSetting& ConnectionEncoding();
    static SystemSetting& UseDistinctPortForStreamManager();

private:
    friend struct SystemSettingList;
    SystemSetting* m_next = nullptr;
    SystemSetting* m_previous = nullptr;
    String m_name;
    uint32_t m_value;
    bool m_immutable = false;
    bool m_listed = false;
};

} // namespace Ostrel

#include "ostrel/core/systemsetting.h"

#include "ostrel/core/log.h"

namespace Ostrel {

struct SystemSettingList {
    SystemSetting* head = nullptr;
    SystemSetting* tail = nullptr;
    uint32_t count = 0;
    bool alive = true;

    ~SystemSettingList() {
        for (SystemSetting* s = head; s != nullptr; s = s->m_next)
            s->m_listed = false;
        alive = false;
    }

    static SystemSettingList& Get() {
        static SystemSettingList list;
        return list;
    }

    void Append(SystemSetting* setting) {
        if (!alive)
            return;
        setting->m_previous = tail;
        setting->m_next = nullptr;
        if (tail)
            tail->m_next = setting;
        else
            head = setting;
        tail = setting;
        setting->m_listed = true;
        ++count;
    }

    void Remove(SystemSetting* setting) {
        if (!alive || !setting->m_listed)
            return;
        if (setting->m_previous)
            setting->m_previous->m_next = setting->m_next;
        else
            head = setting->m_next;
        if (setting->m_next)
            setting->m_next->m_previous = setting->m_previous;
        else
            tail = setting->m_previous;
        setting->m_listed = false;
        --count;
    }
};

namespace {
// The program's own settings are made right after the list, so that a search by name
// finds them from the start.
void MakeBuiltIns() {
    SystemSetting::ConnectionEncoding();
    SystemSetting::UseDistinctPortForStreamManager();
}
} // namespace

SystemSetting::SystemSetting(const char* name, uint32_t value) : m_name(name), m_value(value) {
    SystemSettingList::Get().Append(this);
}

SystemSetting::~SystemSetting() { SystemSettingList::Get().Remove(this); }

bool SystemSetting::Set(uint32_t value) {
    if (m_immutable) {
        if (Log::GetLevel() <= Log::kWarning)
            Log::Print(Log::kWarning, "Attempt to setting the value of an immutable SystemSetting %s", m_name.CStr());
        return false;
    }
    m_value = value;
    return true;
}

SystemSetting* SystemSetting::Find(const char* name) {
    MakeBuiltIns();
    for (SystemSetting* s = SystemSettingList::Get().head; s != nullptr; s = s->m_next)
        if (StringsEqual(s->m_name.CStr(), name))
            return s;
    return nullptr;
}

void SystemSetting::GetAllNames(std::vector<String>& names) {
    MakeBuiltIns();
    for (SystemSetting* s = SystemSettingList::Get().head; s != nullptr; s = s->m_next)
        names.push_back(s->m_name);
}

SystemSetting& SystemSetting::ConnectionEncoding() {
    SystemSettingList::Get();
    static SystemSetting setting("ConnectionEncoding", 1);
    return setting;
}

SystemSetting& SystemSetting::UseDistinctPortForStreamManager() {
    SystemSettingList::Get();
    static SystemSetting setting("UseDistinctPortForStreamManager", 0);
    return setting;
}

} // namespace Ostrel

#include "engine/physic/systemgrouppool.h"

uint16_t SystemGroupPool::Allocate() {
    m_section.Enter();
    uint16_t number;
    if (!m_free.empty()) {
        number = m_free.back();
        m_free.pop_back();
    } else {
        number = m_counter++;
    }
    m_section.Leave();
    return number;
}

void SystemGroupPool::Free(uint16_t number) {
    m_section.Enter();
    m_free.push_back(number);
    m_section.Leave();
}

std::vector<uint16_t> SystemGroupPool::GetFreeNumbers() {
    m_section.Enter();
    std::vector<uint16_t> copy = m_free;
    m_section.Leave();
    return copy;
}

uint16_t SystemGroupPool::GetCounter() {
    m_section.Enter();
    const uint16_t counter = m_counter;
    m_section.Leave();
    return counter;
}

#include "engine/gamemodule.h"

#include "engine/gameclasslist.h"
#include "engine/registeredstatecharts.h"

#include <new>

GameModule* GameModule::s_instance = nullptr;

GameModule* GameModule::Create() {
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) GameModule();
    return s_instance;
}

void GameModule::Destroy(GameModule* module) {
    if (module == s_instance)
        s_instance = nullptr;
    delete module;
}

GameModule::~GameModule() {
    delete m_gameState;
    delete m_aiComponentService;
}

void GameModule::RegisterClasses() { Engine::GameClassList::RegisterBuilt(); }

void GameModule::RegisterStatecharts() { Engine::Init::Statechart::RegisteredStatecharts::Kestrin2(); }

bool GameModule::OnBootStrap() { return true; }

bool GameModule::OnBootStrapLate() { return true; }

void GameModule::StartGame() {
    // The service exists before any manager starts, since starting managers may create AI components.
    if (!m_aiComponentService)
        m_aiComponentService = new (std::nothrow) GameAIComponentService();
    if (!m_gameState)
        m_gameState = new (std::nothrow) GameState();
}

void GameModule::ShutdownGame() {
    delete m_aiComponentService;
    m_aiComponentService = nullptr;
    delete m_gameState;
    m_gameState = nullptr;
}

uint32_t GameModule::GetConstantA() const { return 0x2569D322u; }

uint32_t GameModule::GetConstantB() const { return 0x3B4A6518u; }

GameAIComponentService* GameModule::GetAIComponentService() const { return m_aiComponentService; }

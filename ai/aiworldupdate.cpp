#include "ai/aiworldupdate.h"

namespace Ai {

AIWorldUpdate::AIWorldUpdate() : m_firstChain("AIWorldUpdateFirst"), m_secondChain("AIWorldUpdateSecond") {}

System::Task* AIWorldUpdate::ChainFirst(System::Task* task) {
    m_firstChain.ClearSuccessors();
    task->AddSuccessor(&m_firstChain);
    return &m_firstChain;
}

System::Task* AIWorldUpdate::ChainSecond(System::Task* first, System::Task* second) {
    m_secondChain.ClearSuccessors();
    first->AddSuccessor(&m_secondChain);
    second->AddSuccessor(&m_secondChain);
    return &m_secondChain;
}

} // namespace Ai

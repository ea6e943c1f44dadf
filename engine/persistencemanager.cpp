#include "engine/persistencemanager.h"

void PersistenceManager::ApplyTo(Object*) {}

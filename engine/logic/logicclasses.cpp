#include "engine/logic/logicclasses.h"

#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/bufferoperators.h"
#include "engine/logic/conversionoperators.h"
#include "engine/logic/debugoperators.h"
#include "engine/logic/diagramcode.h"
#include "engine/logic/linkable.h"
#include "engine/logic/metaoperator.h"
#include "engine/logic/operator.h"
#include "engine/logic/typedvalues.h"

void RegisterLogicClasses() {
    RegisterLinkableClasses();
    RegisterOperatorClass();
    RegisterTypedValueClasses();
    RegisterConversionOperatorClasses();
    RegisterBufferOperatorClasses();
    RegisterDebugOperatorClasses();
    RegisterArithmeticOperatorClasses();
    RegisterOperatorSetClasses();
    RegisterDiagramClasses();
}

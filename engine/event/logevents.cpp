#include "engine/event/logevents.h"

#include "engine/event/eventclassparts.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using EventClasses::CloneTarget;
using EventClasses::CopyPointer;
using EventClasses::Property;

PropertyDescriptor LogEvent::s_properties[4] = {
    Property("Type", kTypeU32, 0, offsetof(LogEvent, Type)),
    Property("Category", kTypeString, 0, offsetof(LogEvent, Category)),
    Property("Message", kTypeString, 0, offsetof(LogEvent, Message)),
    Property("Details", kTypeString, 0, offsetof(LogEvent, Details)),
};
constinit ClassDescriptor LogEvent::s_classDescriptor =
    Engine::DescribeClass<LogEvent>("LogEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 4);
void LogEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

LogEvent::~LogEvent() {
    Details.Clear();
    Message.Clear();
    Category.Clear();
}

void LogEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!stream->ReadValue(Type))
        return;
    if (!stream->ReadString(Category))
        return;
    if (!stream->ReadString(Message))
        return;
    stream->ReadString(Details);
}

Object* LogEvent::Clone(Object* destination) const {
    LogEvent* copy = CloneTarget<LogEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    copy->Type = Type;
    EventClasses::CopyText(&copy->Category, Category);
    EventClasses::CopyText(&copy->Message, Message);
    EventClasses::CopyText(&copy->Details, Details);
    return copy;
}

PropertyDescriptor LogActionMonitorEvent::s_properties[1] = {
    Property("Line", kTypeString, 0, offsetof(LogActionMonitorEvent, Line)),
};
constinit ClassDescriptor LogActionMonitorEvent::s_classDescriptor = Engine::DescribeClass<LogActionMonitorEvent>(
    "LogActionMonitorEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void LogActionMonitorEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

LogActionMonitorEvent::~LogActionMonitorEvent() { Line.Clear(); }

void LogActionMonitorEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    stream->ReadString(Line);
}

Object* LogActionMonitorEvent::Clone(Object* destination) const {
    LogActionMonitorEvent* copy = CloneTarget<LogActionMonitorEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    EventClasses::CopyText(&copy->Line, Line);
    return copy;
}

namespace EventClasses {

void RegisterLogEventClasses() {
    LogEvent::RegisterClass();
    LogActionMonitorEvent::RegisterClass();
}

} // namespace EventClasses

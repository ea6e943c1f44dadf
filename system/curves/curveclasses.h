#pragma once
// Registration lists of the trajectory classes and of the least world, clip and
// camera classes they build on, parent before child. Run after the object
// model's start-up and before ClassManager::Validate.

namespace Curves {

// Entity, Component, Clip, DampingMethod, SpringDampingMethod, CameraModifier:
// the bases that the trajectory classes need registered first.
void RegisterBaseClasses();
void RegisterClasses();

} // namespace Curves

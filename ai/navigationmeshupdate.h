#pragma once
// The navigation meshes' step of the AI global update, run between the crowd
// herder's two global steps.

class NavigationMeshUpdate {
public:
    NavigationMeshUpdate() = default;
    virtual ~NavigationMeshUpdate() = default;
    NavigationMeshUpdate(const NavigationMeshUpdate&) = delete;
    NavigationMeshUpdate& operator=(const NavigationMeshUpdate&) = delete;

    virtual void GlobalUpdate(float value);
};

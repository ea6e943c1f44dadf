#pragma once
// A list of engine callbacks: a circular doubly linked list of nodes that other
// subsystems link themselves into. Calling a list reads each node's successor before
// calling it, so a node may unlink itself (or be unlinked) from inside its call.
// Linking and calling happen on the engine side only (start-up and the frame start).

class World;

class EngineCallbackList;

class EngineCallbackNode {
public:
    EngineCallbackNode() = default;
    // Leaves its list.
    virtual ~EngineCallbackNode() { Unlink(); }
    EngineCallbackNode(const EngineCallbackNode&) = delete;
    EngineCallbackNode& operator=(const EngineCallbackNode&) = delete;

    // The world is null for the lists called without an argument.
    virtual void OnCallback(World* world) = 0;

    // Nothing when not linked.
    void Unlink();
    bool IsLinked() const { return m_linked; }
    EngineCallbackList* GetList() const { return m_list; }

private:
    friend class EngineCallbackList;
    EngineCallbackNode* m_next = nullptr;
    EngineCallbackNode* m_previous = nullptr;
    EngineCallbackList* m_list = nullptr;
    bool m_linked = false;
};

class EngineCallbackList {
public:
    EngineCallbackList();
    ~EngineCallbackList();
    EngineCallbackList(const EngineCallbackList&) = delete;
    EngineCallbackList& operator=(const EngineCallbackList&) = delete;

    // Appends; a node linked elsewhere moves here.
    void Link(EngineCallbackNode* node);
    void Call(World* world = nullptr);
    bool IsEmpty() const { return m_head.m_next == &m_head; }
    unsigned GetCount() const;

private:
    // The head's linked flag stays clear: it ends every walk.
    class Head : public EngineCallbackNode {
    public:
        void OnCallback(World*) override {}
    };
    Head m_head;
};

#pragma once

// Runs a plain object as a pool task: CTaskAdapterParams (task ID, implementation) makes a
// CTaskAdapter, which forwards the task calls to the implementation. The implementation keeps
// the adapter it gets in OnStart and reports completion with
// adapter->GetTaskEnv()->OnTaskComplete(adapter). It is not owned and outlives the task.
//
// TTaskParams<T> is the parameter base of tasks that implement thrdpool::ITask themselves:
// T is constructed from (its parameters, the environment).

#include <cstdint>

#include "ServerFramework/ThreadPool.h"

class CTaskAdapter;

class ITaskAdapterImpl {
public:
    virtual void OnStart(CTaskAdapter* adapter) = 0;
    virtual void OnStop(uint32_t grace_ms) = 0;
    virtual void OnThreadExit() = 0;
    virtual void OnTimer() = 0;

protected:
    ~ITaskAdapterImpl() = default;
};

class CTaskAdapterParams : public thrdpool::ITaskParams, public thrdpool::ITaskFactory {
public:
    CTaskAdapterParams(uint32_t taskId, ITaskAdapterImpl* impl) : m_taskId(taskId), m_impl(impl) {}
    uint32_t GetTaskId() const override { return m_taskId; }
    thrdpool::ITaskFactory* GetFactory() override { return this; }
    thrdpool::ITask* CreateTask(thrdpool::ITaskParams* params, thrdpool::ITaskEnv* env) override;
    ITaskAdapterImpl* GetImpl() const { return m_impl; }

private:
    uint32_t m_taskId;
    ITaskAdapterImpl* m_impl;
};

class CTaskAdapter : public thrdpool::ITask {
public:
    // Owns `params`.
    CTaskAdapter(thrdpool::ITaskEnv* env, CTaskAdapterParams* params);
    ~CTaskAdapter() override;

    void Start() override { m_params->GetImpl()->OnStart(this); }
    void Stop(uint32_t grace_ms) override { m_params->GetImpl()->OnStop(grace_ms); }
    void OnThreadExit() override { m_params->GetImpl()->OnThreadExit(); }
    void OnTimer() override { m_params->GetImpl()->OnTimer(); }
    thrdpool::ITaskEnv* GetTaskEnv() const { return m_env; }

private:
    thrdpool::ITaskEnv* m_env;
    CTaskAdapterParams* m_params;
};

template <class T>
class TTaskParams : public thrdpool::ITaskParams, public thrdpool::ITaskFactory {
public:
    explicit TTaskParams(uint32_t taskId) : m_taskId(taskId) {}
    uint32_t GetTaskId() const override { return m_taskId; }
    thrdpool::ITaskFactory* GetFactory() override { return this; }
    thrdpool::ITask* CreateTask(thrdpool::ITaskParams* params, thrdpool::ITaskEnv* env) override {
        return new T(params, env);
    }

private:
    uint32_t m_taskId;
};

#include "ServerFramework/TaskAdapter.h"

thrdpool::ITask* CTaskAdapterParams::CreateTask(thrdpool::ITaskParams* params,
                                                thrdpool::ITaskEnv* env) {
    return new CTaskAdapter(env, static_cast<CTaskAdapterParams*>(params));
}

CTaskAdapter::CTaskAdapter(thrdpool::ITaskEnv* env, CTaskAdapterParams* params)
    : m_env(env), m_params(params) {}

CTaskAdapter::~CTaskAdapter() {
    delete m_params;
}

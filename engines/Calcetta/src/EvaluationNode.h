#pragma once

// The node interface of an expression tree and the stored expression that owns the tree.
// Nodes are built once by a parse and then evaluated depth first on every evaluation; a node
// may keep scratch values between evaluations (one thread evaluates a tree at a time).

#include <Calcetta/Calcetta.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nvl::calcetta::impl {

class IEvaluationNode {
public:
    virtual ~IEvaluationNode() = default;
    // Computes the node's value into `result` and returns it.
    virtual nvldata::CValue& Evaluate(nvldata::CValue& result, IFieldLookup& lookup) = 0;
    // True only for a literal that holds a string.
    virtual bool IsStringLiteral() const { return false; }

    // A lookup that knows no field: every read gives null. Used to evaluate literals while the
    // tree is being built.
    class CDummyLookup : public IFieldLookup {
    public:
        nvldata::CValue& GetValue(nvldata::CValue& result, const std::string&) const override;
        nvldata::CValue& GetPreviousValue(nvldata::CValue& result, size_t,
                                          const std::string&) const override;
    };
};

using NodePtr = std::shared_ptr<IEvaluationNode>;
using NodeVector = std::vector<NodePtr>;

class CStoredExpressionImpl {
public:
    // Postfix work stack while parsing; exactly one node, the root, after a successful parse.
    std::deque<NodePtr> nodes;
    std::set<std::string> dependentFields;

    // Tree-building primitives. Each throws CalcettaException when the stack holds too few
    // nodes.
    void PushValue(const nvldata::CValue& value);
    void PushNode(NodePtr node) { nodes.push_back(std::move(node)); }
    NodePtr PopNode();
    // Pops `count` nodes into `arguments` so that they end in written order.
    void PopArguments(size_t count, NodeVector& arguments);
};

}  // namespace nvl::calcetta::impl

// The special members of expressions (ast/node.hpp) but their copies and
// comparison (expr_copy.cpp), compiled here only.
#include <cstddef>
#include <mutex>
#include <new>

#include "ast/program.hpp"

namespace zyl {

template class Box<ast::Expr>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MOVE_DEFS(Expr)

// Expressions are the tree's most numerous nodes, made and dropped one at a
// time (`zyl parse` drops each function's tree once written). A list of
// freed nodes per thread serves them in a few instructions where the general
// allocator walks its bins. Nodes come in chunks kept for the process; the
// list of a thread that ends goes to the next thread that runs short.
// Under the address sanitizer every node is its own block, so that a use
// after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define ZYL_EXPR_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYL_EXPR_POOL 0
#endif
#endif
#ifndef ZYL_EXPR_POOL
#define ZYL_EXPR_POOL 1
#endif

#if ZYL_EXPR_POOL
namespace {

struct FreeNode {
    FreeNode* next;
};
static_assert(sizeof(Expr) >= sizeof(FreeNode) && alignof(Expr) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
constexpr size_t NODES_PER_CHUNK = 512;

std::mutex spare_mu;
FreeNode* spare = nullptr;  // the lists of threads that ended

struct NodeList {
    FreeNode* head = nullptr;
    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    ~NodeList() {
        if (!head) return;
        FreeNode* tail = head;
        while (tail->next) tail = tail->next;
        std::lock_guard<std::mutex> lock(spare_mu);
        tail->next = spare;
        spare = head;
        head = nullptr;
    }
};
thread_local NodeList nodes;

[[gnu::noinline]] void refill(NodeList& list) {
    {
        std::lock_guard<std::mutex> lock(spare_mu);
        if (spare) {
            list.head = spare;
            spare = nullptr;
            return;
        }
    }
    char* chunk = static_cast<char*>(::operator new(sizeof(Expr) * NODES_PER_CHUNK));
    for (size_t k = NODES_PER_CHUNK; k-- > 0;) {
        auto* n = reinterpret_cast<FreeNode*>(chunk + k * sizeof(Expr));
        n->next = list.head;
        list.head = n;
    }
}

}  // namespace

void* Expr::operator new(size_t n) {
    if (n != sizeof(Expr)) return ::operator new(n);
    NodeList& list = nodes;
    if (!list.head) refill(list);
    FreeNode* f = list.head;
    list.head = f->next;
    return f;
}

void Expr::operator delete(void* p, size_t n) noexcept {
    if (!p) return;
    if (n != sizeof(Expr)) {
        ::operator delete(p);
        return;
    }
    NodeList& list = nodes;
    auto* f = static_cast<FreeNode*>(p);
    f->next = list.head;
    list.head = f;
}
#else
void* Expr::operator new(size_t n) { return ::operator new(n); }
void Expr::operator delete(void* p, size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace zyl::ast

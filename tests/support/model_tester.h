#pragma once

#include <QAbstractItemModelTester>

#include <memory>

class QAbstractItemModel;

namespace morvet::test {

// Keeps Qt's QAbstractItemModelTester on a model while it lives: the tester
// checks the model's answers after every change it announces, and each fault
// it finds fails the running test.
class ModelTester {
public:
    explicit ModelTester(QAbstractItemModel *model);
    ~ModelTester();
    ModelTester(const ModelTester &) = delete;
    ModelTester &operator=(const ModelTester &) = delete;

private:
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

} // namespace morvet::test

#pragma once

#include "billing/cobrebemx.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// A slip component that records what the module does with it, in order, and prints nothing: the
// account objects made while a GravadorCobreBemX lives record every member set and every call, and a
// print closes the object's record.
namespace teste_cobrebemx {

// A member set ("membro = valor") or a call (membro ends in "()").
struct Passo
{
    QString membro;
    QVariant valor;
    bool secreto = false;

    // A secret value shows as "***".
    QString texto() const;
};

class GravadorCobreBemX
{
public:
    GravadorCobreBemX();
    ~GravadorCobreBemX();
    GravadorCobreBemX(const GravadorCobreBemX&) = delete;
    GravadorCobreBemX& operator=(const GravadorCobreBemX&) = delete;

    // The records of the prints, in order: everything the object went through up to its print.
    const std::vector<std::vector<Passo>>& impressoes() const { return m_impressoes; }
    static QStringList textos(const std::vector<Passo>& passos);
    // The mask the account objects answer (17 digits by default).
    QString mascaraNossoNumero = QStringLiteral("99999999999999999");

private:
    friend class ContaCorrenteGravada;
    std::vector<std::vector<Passo>> m_impressoes;
};

} // namespace teste_cobrebemx

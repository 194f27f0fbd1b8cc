#pragma once

#include "mdfe_fixture.h"

#include "platform/ui/scripted_ui.h"
#include "support/fixture_helpers.h"

#include <QStringList>
#include <memory>

// The MDF-e operations after a send: the working selection as the page reads it, manifests
// authorised through the simulated authority, and the message dialogs answered by a script.
class OperacoesMDFeFixture : public MDFeFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Key list 1 holds the manifests and the selection has the page's columns (Q_MDFeSelecionado).
    db::Query& pagina(const QList<int>& ids);
    // Releases the manifest when it is in typing and sends it; the authority authorises it.
    void autorizar(int idMdfe);
    QString situacao(int idMdfe) { return coluna("SITUACAO_MDFE", idMdfe).toString(); }
    // The kit operations the authority received, in order.
    QStringList operacoesKit() const;
    // The arguments of the last call of an operation.
    QStringList argumentos(const QString& operacao) const;
    // Every dialog as "kind: text".
    QStringList mensagens() const;

    ui::ScriptedDialogs m_dialogs;
    std::unique_ptr<db::Query> m_pagina;

private:
    QByteArray m_tmpdirAnterior;
};

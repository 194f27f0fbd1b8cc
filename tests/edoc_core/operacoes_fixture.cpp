#include "operacoes_fixture.h"

#include "edoc_frame/avisos_janela.h"
#include "frame/U_MERVA.h"

#include <QDir>

void OperacoesMDFeFixture::SetUp()
{
    MDFeFixture::SetUp();
    // The routines' notices show as the module's dialogs, which the test's script answers.
    edoc::instalarAvisosJanela();
    // Each test has a temporary folder of its own: tests run side by side.
    m_tmpdirAnterior = qgetenv("TMPDIR");
    QDir(m_pasta.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", caminho(QStringLiteral("tmp")).toLocal8Bit());
}

void OperacoesMDFeFixture::TearDown()
{
    m_pagina.reset();
    edoc::retirarAvisosJanela();
    if (m_tmpdirAnterior.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_tmpdirAnterior);
    MDFeFixture::TearDown();
}

db::Query& OperacoesMDFeFixture::pagina(const QList<int>& ids)
{
    LimpaClausulaIn(1);
    for (const int id : ids)
        InsereClausulaIn(1, id);
    m_pagina = std::make_unique<db::Query>();
    m_pagina->setSqlText(QStringLiteral(
        "SELECT ID_MDFE, NUMERO_MDFE, SITUACAO_MDFE, CHAVE_ACESSO, FORMA_EMISSAO, ARQUIVO_MDFE, CODIGO_EMPRESA, "
        "NUMERO_PROTOCOLO FROM MERVA_FIS.V_MDFE "
        "WHERE ID_MDFE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1) ORDER BY NUMERO_MDFE"));
    m_pagina->open();
    return *m_pagina;
}

void OperacoesMDFeFixture::autorizar(int idMdfe)
{
    if (coluna("CHAVE_ACESSO", idMdfe).toString().isEmpty())
        liberar(idMdfe);
    enviar({idMdfe});
    ASSERT_EQ(situacao(idMdfe), QStringLiteral("A"));
}

QStringList OperacoesMDFeFixture::operacoesKit() const
{
    QStringList operacoes;
    for (const kit::Chamada& chamada : m_diario.diario())
        operacoes.append(chamada.operacao);
    return operacoes;
}

QStringList OperacoesMDFeFixture::argumentos(const QString& operacao) const
{
    QStringList ultimos;
    for (const kit::Chamada& chamada : m_diario.diario())
        if (chamada.operacao == operacao)
            ultimos = chamada.argumentos;
    return ultimos;
}

QStringList OperacoesMDFeFixture::mensagens() const
{
    QStringList lista;
    for (const auto& r : m_dialogs.records())
        lista << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
    return lista;
}

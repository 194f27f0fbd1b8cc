#include "checkout_fixture.h"

#include "billing/Cielo_API_Checkout.h"
#include "frame/conexao_propria.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"

#include <QDir>
#include <QFile>

namespace {

// The demo database is built once; every test copies it (with its sequences and master file).
const QString& modeloDemo()
{
    static QTemporaryDir pasta;
    static const QString arquivo = [] {
        erp::registerRoutines();
        const QString caminho = pasta.filePath(QStringLiteral("demo.db"));
        erp::createDatabaseFile(caminho);
        return caminho;
    }();
    return arquivo;
}

void copiar(const QString& modelo, const QString& destino)
{
    const QFileInfo origem(modelo);
    for (const QString& nome : origem.dir().entryList({origem.fileName() + QLatin1Char('*')}, QDir::Files))
        if (!QFile::copy(origem.dir().filePath(nome), QFileInfo(destino).dir().filePath(nome)))
            throw std::runtime_error("copy of the demo database failed");
}

} // namespace

CheckoutFixture::CheckoutFixture() : m_tempoLimiteAnterior(qgetenv("MDFE_INTEGRACAO_API_TEMPO_LIMITE_MS"))
{
    qputenv("MDFE_INTEGRACAO_API_TEMPO_LIMITE_MS", "1500");
    arquivo = pasta.filePath(QStringLiteral("demo.db"));
    copiar(modeloDemo(), arquivo);
    m_sql = std::make_unique<erp::SqlConnection>(erp::SqlConnection::uniqueName(QStringLiteral("checkout")), arquivo);
    m_base.setParams({QStringLiteral("SERVER NAME=") + arquivo, QStringLiteral("USER NAME=MERVA"),
                      QStringLiteral("DEFAULT COMPANY=1")});
    m_base.attachHandle(m_sql->name());
    exec(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"));

    webhooks.semearDemo();
    webhooks.iniciar();
    checkoutApi.setCredenciais(QStringLiteral("transdemo"), QStringLiteral("demo-checkout"));
    checkoutApi.iniciar();
    db::Params p;
    p.add(QStringLiteral("W")).setValue(webhooks.urlBase());
    p.add(QStringLiteral("C")).setValue(checkoutApi.urlBase());
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET URL = DECODE(ID_INTEGRACAO_API, 11, :W, :C) "
                        "WHERE ID_INTEGRACAO_API IN (11, 12)"),
         p);
}

CheckoutFixture::~CheckoutFixture()
{
    frame::EscritasPendentes::instancia().descarregar(3000);
    checkoutApi.parar();
    webhooks.parar();
    m_base.close();
    m_sql.reset();
    if (m_tempoLimiteAnterior.isEmpty())
        qunsetenv("MDFE_INTEGRACAO_API_TEMPO_LIMITE_MS");
    else
        qputenv("MDFE_INTEGRACAO_API_TEMPO_LIMITE_MS", m_tempoLimiteAnterior);
}

QList<QVariantList> CheckoutFixture::linhas(const QString& sql, const db::Params& params)
{
    const db::Connection::Result r = m_base.connection().select(sql, params);
    QList<QVariantList> saida;
    for (const auto& linha : r.rows) {
        QVariantList valores;
        for (const QVariant& v : linha)
            valores << v;
        saida << valores;
    }
    return saida;
}

QVariant CheckoutFixture::valor(const QString& sql, const db::Params& params)
{
    const QList<QVariantList> r = linhas(sql, params);
    return r.isEmpty() ? QVariant() : r.front().value(0);
}

void CheckoutFixture::exec(const QString& sql, const db::Params& params)
{
    m_base.connection().execute(sql, params);
}

QString CheckoutFixture::checkout(const QString& operacao, const QString& pedido, QString* retorno)
{
    billing::TCieloCheckout cliente;
    QString resultado;
    QString resposta;
    EXPECT_TRUE(cliente.executarPorNome(operacao, pedido, resultado, resposta)) << operacao.toStdString();
    if (retorno)
        *retorno = resposta;
    return resultado;
}

QString CheckoutFixture::pedidoAutorizado()
{
    EXPECT_EQ(checkout(QStringLiteral("CriarLinkPagamento")), QStringLiteral("OK"));
    const QString link = valor(QStringLiteral("SELECT ID_LINK FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001"))
                             .toString();
    const QString numero = checkoutApi.pagarLink(link, QStringLiteral("Authorized"));
    EXPECT_EQ(checkout(QStringLiteral("ConsultarPagamentoIDLink")), QStringLiteral("OK"));
    return numero;
}

QStringList CheckoutFixture::requisicoes(const standin::ServidorHttpGravado& servidor, bool comToken)
{
    QStringList saida;
    for (const standin::RequisicaoGravada& r : servidor.requisicoes())
        if (comToken || !r.caminho().endsWith(QLatin1String("/oauth/token")))
            saida << QString::fromLatin1(r.metodo + ' ' + r.alvo);
    return saida;
}

QStringList CheckoutFixture::log()
{
    QStringList saida;
    for (const QVariantList& l : linhas(QStringLiteral(
             "SELECT R.NOME_RECURSO, L.IDENTIFICADOR, L.CHAVE, L.SITUACAO, L.RESOLVE_INTEGRACAO "
             "FROM MERVA_MAT.INTEGRACAO_LOG L JOIN MERVA_MAT.INTEGRACAO_RECURSO R "
             "ON R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO ORDER BY L.ID_INTEGRACAO_LOG")))
        saida << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(), l.value(3).toString(),
                          l.value(4).toString());
    return saida;
}

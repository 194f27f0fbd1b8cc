#include "plugboleto_fixture.h"

#include "billing/U_PlugBoleto.h"
#include "billing/sql_impressao_boleto.h"
#include "billing/sql_plugboleto.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/windows1252.h"
#include "platform/db/field.h"

#include <QDate>
#include <QDir>
#include <QSettings>

PlugBoletoFixture::PlugBoletoFixture() : m_tokenAnterior(qgetenv("MDFE_PLUGBOLETO_TOKEN"))
{
    api.adicionarSoftwareHouse(QString::fromLatin1(kCnpjSoftwareHouse), QString::fromLatin1(kToken));
    api.iniciar();
    frame::setHostFolder(m_host.path());
    qputenv("MDFE_PLUGBOLETO_TOKEN", kToken);
    using standin::AmbientePlugBoleto;
    configurar(QStringLiteral("Producao"), api.urlPrincipal(AmbientePlugBoleto::Producao));
    configurar(QStringLiteral("Sandbox"), api.urlPrincipal(AmbientePlugBoleto::Sandbox));
    configurar(QStringLiteral("ImpressaoProducao"), api.urlImpressao(AmbientePlugBoleto::Producao));
    configurar(QStringLiteral("ImpressaoSandbox"), api.urlImpressao(AmbientePlugBoleto::Sandbox));
    configurar(QStringLiteral("CnpjSoftwareHouse"), QString::fromLatin1(kCnpjSoftwareHouse));
    configurar(QStringLiteral("CnpjCedente"), QStringLiteral("11444777000161"));
    configurar(QStringLiteral("TempoLimite"), 5);
    configurar(QStringLiteral("EsperaImpressao"), 1);

    exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'PB-' || "
                        "SEQUENCIAL_CONTA_CORRENTE, TIPO_REMESSA = 'PG', CONTA_HOMOLOGADA = 0"));
    for (int titulo : {9001, 9002, 9003})
        exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :N "
                            "WHERE SEQUENCIAL_TITULO_RECEBER = :T"),
             parametrosSql({{"N", QStringLiteral("000000%1").arg(titulo)}, {"T", titulo}}));

    prepararConsultas(titulos, observacoes);
}

void PlugBoletoFixture::prepararConsultas(db::Query& deTitulos, db::Query& deObservacoes)
{
    deTitulos.setSqlText(billing::sql::titulosPlugBoleto());
    Ativa_Desativa_BlocoSQL(deTitulos, {QStringLiteral("CRITERIO-01")}, false);
    deTitulos.addSql(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    deTitulos.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    deTitulos.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(QDate::currentDate().startOfDay());
    deObservacoes.setSqlText(billing::sql::observacaoBanco());
    deObservacoes.beforeOpen = [&deTitulos, &deObservacoes](db::DataSet&) {
        deObservacoes.paramByName(QStringLiteral("BANCO"))
            .setValue(deTitulos.fieldByName(QStringLiteral("CODIGO_BANCO")).value());
        deObservacoes.paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
            .setValue(deTitulos.fieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).value());
    };
}

PlugBoletoFixture::~PlugBoletoFixture()
{
    titulos.close();
    observacoes.close();
    frame::setHostFolder(QString());
    qputenv("MDFE_PLUGBOLETO_TOKEN", m_tokenAnterior);
}

void PlugBoletoFixture::configurar(const QString& chave, const QVariant& valor)
{
    QSettings ini(QDir(m_host.path()).filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("PlugBoleto/") + chave, valor);
}

void PlugBoletoFixture::abrirTitulos(const QList<int>& sequenciais)
{
    notasNaChave(10, sequenciais);
    titulos.close();
    titulos.open();
}

void PlugBoletoFixture::incluir(IExibirLog* comLog)
{
    billing::IncluirBoletosPlugBoleto(titulos, observacoes, comLog);
}

QString PlugBoletoFixture::idIntegracao(int titulo)
{
    return valor(QStringLiteral("SELECT ID_INTEGRACAO_PLUGBOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = :T"),
                 parametrosSql({{"T", titulo}}))
        .toString();
}

QList<QVariantList> PlugBoletoFixture::historico()
{
    return linhas(
        QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, RESULTADO, MENSAGEM, JSON_ENVIO, JSON_RETORNO "
                       "FROM MERVA_FIN.HISTORICO_PLUGBOLETO ORDER BY ID_HISTORICO_PLUGBOLETO"));
}

QString PlugBoletoFixture::corpo(const standin::RequisicaoGravada& r)
{
    return platform::deWindows1252(r.corpo);
}

#include "edoc_core/tx2/nota_tecnica.h"

#include "frame/U_MERVA.h"
#include "platform/db/query.h"

namespace {

const QDateTime kInicioNotasTecnicas(QDate(2021, 1, 1), QTime(0, 0));

// The company and model of a manifest (model "58" when it has none); false when it does not
// exist.
bool empresaModeloMDFe(double id_mdfe, double& empresa, QString& modelo)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT /*PRG#5021*/ CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO "
                                    "FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"));
    query.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    query.open();
    if (query.isEmpty())
        return false;
    empresa = query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    modelo = query.fieldByName(QStringLiteral("MODELO")).asString();
    return true;
}

} // namespace

QString letraAmbiente(const QString& rotuloAmbiente)
{
    const QString rotulo = rotuloAmbiente.trimmed();
    return rotulo.isEmpty() ? QStringLiteral("P") : rotulo.left(1).toUpper();
}

QDateTime consultarDataVigenciaNotaTecnica(const QString& codigo, const QString& modelo, const QString& ambiente,
                                           double versao, double empresa, const QString& conexao)
{
    db::Query query(nullptr, conexao);
    query.setSqlText(QStringLiteral(
        "SELECT /*PRG#5022*/ merva_pdv.datavigencianotatecnica(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, "
        ":VERSAO, :AMBIENTE) DATA_VIGENCIA FROM DUAL"));
    query.paramByName(QStringLiteral("CODTECNICO")).setAsString(codigo);
    query.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    query.paramByName(QStringLiteral("MODELO_DOCUMENTO")).setAsString(modelo);
    query.paramByName(QStringLiteral("VERSAO")).setAsFloat(versao);
    query.paramByName(QStringLiteral("AMBIENTE")).setAsString(ambiente);
    query.open();
    const db::Field& data = query.fieldByName(QStringLiteral("DATA_VIGENCIA"));
    return data.isNull() ? QDateTime() : data.asDateTime();
}

QDateTime buscarDataVigenciaNotaTecnicaPDV(const QString& codigo, const QString& modelo, const QString& ambiente,
                                           double versao, double empresa, const QString& conexaoPontoVenda)
{
    return consultarDataVigenciaNotaTecnica(codigo, modelo, ambiente, versao, empresa, conexaoPontoVenda);
}

QDateTime buscarDataVigenciaNotaTecnica(const QString& codigo, double versao, double id_mdfe,
                                        const QString& ambiente)
{
    double empresa = 0;
    QString modelo;
    if (!empresaModeloMDFe(id_mdfe, empresa, modelo))
        return kInicioNotasTecnicas;
    return consultarDataVigenciaNotaTecnica(codigo, modelo, ambiente, versao, empresa);
}

bool notaTecnicaEmVigor(const QDateTime& vigencia, const QDateTime& agoraServidor)
{
    return vigencia.isValid() && vigencia > kInicioNotasTecnicas && vigencia <= agoraServidor;
}

bool verificarVigenciaNotaTecnica(const QString& codigo, double versao, double id_mdfe, const QString& ambiente)
{
    return notaTecnicaEmVigor(buscarDataVigenciaNotaTecnica(codigo, versao, id_mdfe, ambiente),
                              BuscaDataHoraServidor());
}

bool verificarVigenciaNT2021001(double id_mdfe, const QString& ambiente)
{
    return verificarVigenciaNotaTecnica(QStringLiteral("2021.001"), 1.01, id_mdfe, ambiente);
}

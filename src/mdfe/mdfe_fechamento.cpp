#include "mdfe/mdfe_fechamento.h"

#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "platform/core/error.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace mdfe {

namespace {

bool algumPreenchido(db::DataSet& conjunto, const QString& campo)
{
    if (!conjunto.active())
        return false;
    const int coluna = conjunto.fieldByName(campo).index();
    for (int i = 0; i < conjunto.recordCount(); ++i)
        if (!conjunto.rowValueAt(i, coluna).toString().trimmed().isEmpty())
            return true;
    return false;
}

void reabre(db::DataSet& conjunto)
{
    conjunto.close();
    conjunto.open();
}

} // namespace

void validaContratante(const DadosFechamento& dados)
{
    if (dados.documentos)
        reabre(*dados.documentos);
    db::Query ctes;
    ctes.setSqlText(QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM MERVA_FIS.MDFE_DOCUMENTO "
                                   "WHERE ID_MDFE = :ID_MDFE AND MODELO_TIPO = 1"));
    ctes.paramByName(QStringLiteral("ID_MDFE"))
        .setValue(dados.manifesto->fieldByName(QStringLiteral("ID_MDFE")).value());
    ctes.open();
    const bool temCTe = ctes.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() > 0;
    if (!temCTe || (dados.contratantes && dados.contratantes->active() && !dados.contratantes->isEmpty()))
        return;
    if ((dados.valesPedagio &&
         algumPreenchido(*dados.valesPedagio, QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ"))) ||
        (dados.ciots && algumPreenchido(*dados.ciots, QStringLiteral("CNPJ_RESPONSAVEL_CIOT"))))
        return;
    ui::warning(
        QStringLiteral("Atenção! É obrigatório informar o contratante caso os campos relativos a CIOT e "
                       "CNPJ responsável e o vale pedágio não forem informados!"));
    throw platform::Abort();
}

void validaAverbacao(const DadosFechamento& dados)
{
    if (dados.documentos)
        reabre(*dados.documentos);
    if (dados.manifesto->fieldByName(QStringLiteral("TIPO_EMITENTE")).asInteger() != 1)
        return;
    db::Query averbacoes;
    averbacoes.setSqlText(
        QStringLiteral("SELECT A.ID_MDFE_SEGURO_AVERBACAO FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A "
                       "JOIN MERVA_FIS.MDFE_SEGURO S ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO "
                       "WHERE S.ID_MDFE = :ID_MDFE"));
    averbacoes.paramByName(QStringLiteral("ID_MDFE"))
        .setValue(dados.manifesto->fieldByName(QStringLiteral("ID_MDFE")).value());
    averbacoes.open();
    if (!averbacoes.isEmpty())
        return;
    ui::warning(
        QStringLiteral("Atenção! É obrigatório informar a averbação do seguro quando o emitente se trata "
                       "de um prestador de serviços!"));
    throw platform::Abort();
}

void fecharReabrirMDFe(const QString& operacao, qint64 idMdfe, const DadosFechamento& dados)
{
    if (operacao == QLatin1String("F")) {
        validaContratante(dados);
        validaAverbacao(dados);
    }
    const QString situacao = dados.manifesto->fieldByName(QStringLiteral("SITUACAO_FECHAMENTO")).asString();
    const bool libera = operacao == QLatin1String("F") && situacao == QLatin1String("A");
    const bool retorna = operacao == QLatin1String("R") && situacao == QLatin1String("F");
    if (!libera && !retorna)
        return;
    db::Query bloco;
    bloco.setSqlText(QStringLiteral("BEGIN merva_fis.pkg_mdfe.fechar_reabrir_mdfe(:p_id_mdfe); END;"));
    bloco.paramByName(QStringLiteral("p_id_mdfe")).setAsInteger(idMdfe);
    try {
        bloco.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao Fechar MDFe!\r") + platform::messageOf(e));
    }
}

} // namespace mdfe

namespace {

mdfe::DadosFechamento dadosDoEditor(TF_MDFe& lista)
{
    mdfe::DadosFechamento dados;
    dados.manifesto = lista.MainTable;
    if (F_MDFeDetalhe) {
        dados.documentos = F_MDFeDetalhe->Q_Documentos;
        dados.contratantes = F_MDFeDetalhe->Q_Contratante;
        dados.valesPedagio = F_MDFeDetalhe->Q_ValePedagio;
        dados.ciots = F_MDFeDetalhe->Q_MDfeCiot;
    }
    return dados;
}

} // namespace

void TF_MDFe::fecharReabrirMDFe(const QString& operacao, qint64 idMdfe)
{
    mdfe::fecharReabrirMDFe(operacao, idMdfe, dadosDoEditor(*this));
}

void TF_MDFe::validaContratante()
{
    mdfe::validaContratante(dadosDoEditor(*this));
}

void TF_MDFe::validaAverbacao()
{
    mdfe::validaAverbacao(dadosDoEditor(*this));
}

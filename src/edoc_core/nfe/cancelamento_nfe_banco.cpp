#include "edoc_core/nfe/cancelamento_nfe_banco.h"

#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

QString justificativaCancelamento(double id_nota, const QString& informada)
{
    if (!informada.trimmed().isEmpty())
        return informada;
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG#5310*/ JUSTIFICATIVA_CANCELAMENTO FROM MERVA_NFE.NOTA_FISCAL "
                                "WHERE ID_NOTA_FISCAL = :ID_NOTA"));
    q.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id_nota);
    q.open();
    const QString guardada = q.isEmpty() ? QString() : q.fields(0).asString();
    return guardada.trimmed().isEmpty() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : guardada;
}

bool verificarNotaCancelavel(const QString& situacao, const QString& manifesto,
                             const std::function<void(const QString&)>& avisar)
{
    QString aviso;
    if (situacao != QLatin1String("A"))
        aviso = QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                               "\"Autorizada\"!");
    else if (!manifesto.isEmpty())
        aviso = QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com "
                               "a situação \"") +
                manifesto + QStringLiteral("\"!");
    if (aviso.isEmpty())
        return true;
    if (avisar)
        avisar(aviso);
    return false;
}

namespace {

// The reception or destination order the ERP gets: the note's own when the dialog read several
// documents by scanner, else the dialog's; none below 1.
QVariant idCancelamento(bool variosDocumentosComLeitor, int daNota, int doDialogo)
{
    const int escolhido = variosDocumentosComLeitor ? daNota : doDialogo;
    return escolhido < 1 ? QVariant() : QVariant(escolhido);
}

int inteiroDaNota(const db::DataSet& nota, const QString& coluna)
{
    const db::Field* f = nota.findField(coluna);
    return f && !f->isNull() ? int(f->asInteger()) : 0;
}

} // namespace

TDadosCancelamento dadosCancelamentoDaNota(const TDadosCancelamento& dados, const db::DataSet& nota)
{
    TDadosCancelamento daNota = dados;
    daNota.recepcaoNota = inteiroDaNota(nota, QStringLiteral("ID_RECEPCAO_PRODUTO"));
    daNota.pedidoDestinoNota = inteiroDaNota(nota, QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"));
    return daNota;
}

void cancelarNFeBanco(double id_nota, const QDateTime& dataCancelamento, const TDadosCancelamento& dados)
{
    try {
        db::Query erp;
        erp.setSqlText(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_USUARIO(USER); "
                                      "MERVA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE(:ID_NOTA, :REIMPRIME, "
                                      ":JUSTIFICATIVA, :DATA, :MOTIVO, :RECEPCAO, :PEDIDO_DESTINO); END;"));
        erp.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id_nota);
        erp.paramByName(QStringLiteral("REIMPRIME")).setAsInteger(dados.reimprime);
        erp.paramByName(QStringLiteral("JUSTIFICATIVA"))
            .setAsString(justificativaCancelamento(id_nota, dados.justificativa));
        erp.paramByName(QStringLiteral("DATA")).setAsDateTime(dataCancelamento);
        erp.paramByName(QStringLiteral("MOTIVO")).setAsString(dados.motivo);
        const auto ligar = [&erp](const QString& nome, const QVariant& valor) {
            if (valor.isNull())
                erp.paramByName(nome).clear();
            else
                erp.paramByName(nome).setAsInteger(valor.toInt());
        };
        ligar(QStringLiteral("RECEPCAO"),
              idCancelamento(dados.variosDocumentosComLeitor, dados.recepcaoNota, dados.recepcaoFisica));
        ligar(QStringLiteral("PEDIDO_DESTINO"),
              idCancelamento(dados.variosDocumentosComLeitor, dados.pedidoDestinoNota, dados.pedidoDestino));
        erp.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(TraduzMensagem(platform::messageOf(e)));
    }
}

#include "edoc_core/relatorios/impressao_nota_formulario.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/bloco_documento.h"
#include "edoc_core/relatorios/fontes_nota_formulario.h"
#include "edoc_core/relatorios/layout_nota.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/output.h"

#include <QVariantMap>

namespace {

constexpr int kMaximoNotas = 50;

QString situacaoNota(double id_nota_fiscal)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    q.open();
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("SITUACAO")).asString();
}

// Prints one note; false when its category has no layout (the run ends there).
bool imprimirNota(double id_nota_fiscal, const QString& impressora, IAvisosUsuario& avisos)
{
    FontesDadosNota fontes;
    fontes.prepararFontesDadosNota(id_nota_fiscal);
    const QVariantMap nota = fontes.nota();

    db::Query ppQ_Reports;
    ppQ_Reports.setSqlText(QStringLiteral("SELECT ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT FROM MERVA_FIS.LAYOUT_NOTA_FISCAL "
                                          "WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"));
    const double id_layout = nota.value(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).toDouble();
    ppQ_Reports.paramByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).setAsFloat(id_layout);
    ppQ_Reports.open();
    if (id_layout == 0 || ppQ_Reports.isEmpty()) {
        avisos.erro(QStringLiteral("Layout não cadastrado na Categoria %1! Por favor, verifique!")
                        .arg(nota.value(QStringLiteral("DESC_CATEGORIA")).toString()));
        return false;
    }

    const LayoutNota layout = lerLayoutNota(ppQ_Reports.fieldByName(QStringLiteral("LAYOUT")).asString().toUtf8());
    report::Document documento = desenharNota(layout, nota, fontes.itens());
    documento.printerName = impressora.trimmed();
    report::printDocument(documento);
    return true;
}

} // namespace

bool validarSelecaoImpressao(const QList<double>& notas, IAvisosUsuario& avisos)
{
    bool valida = true;
    if (notas.isEmpty()) {
        avisos.aviso(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
        valida = false;
    }
    if (notas.size() > kMaximoNotas) {
        avisos.aviso(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 Notas"));
        return false;
    }
    for (double id : notas) {
        if (situacaoNota(id) != QLatin1String("D")) {
            avisos.aviso(QStringLiteral("Atenção! Somente é permitido imprimir Notas em Digitação!"));
            return false;
        }
    }
    return valida;
}

void setarNotaImpressa(double id_nota_fiscal)
{
    const QString prefixo = QStringLiteral("Problemas ao setar a situação da Nota para Impressa! \n");
    executarBloco(
        db::kSharedDatabaseName,
        QStringLiteral("BEGIN UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' "
                       "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND SITUACAO = 'D'; COMMIT; END;"),
        [&](db::Query& q) { q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal); },
        prefixo);
    // A note another desktop took out of typing meanwhile is not overwritten: it stays unmarked.
    if (situacaoNota(id_nota_fiscal) != QLatin1String("A"))
        throw platform::Error(prefixo + QStringLiteral("A nota não está mais em Digitação."));
}

int imprimirNotasFormulario(const QList<double>& notas, const FormularioNotaImpressa& formulario,
                            IAvisosUsuario& avisos)
{
    int impressas = 0;
    try {
        if (validarSelecaoImpressao(notas, avisos) && formulario.confirmarNumero) {
            db::Query numero;
            numero.setSqlText(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL "
                                             "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
            numero.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(notas.first());
            numero.open();
            if (formulario.confirmarNumero(numero.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asFloat())) {
                for (double id : notas) {
                    if (!imprimirNota(id, formulario.impressora, avisos))
                        break;
                    try {
                        setarNotaImpressa(id);
                    } catch (const platform::Error& falha) {
                        // The paper is printed: the user must know it still counts as in typing.
                        avisos.erro(QStringLiteral("A Nota foi impressa, mas não foi marcada como Impressa: ela "
                                                   "continua em Digitação e pode ser impressa de novo.\n%1")
                                        .arg(falha.message()));
                        break;
                    }
                    ++impressas;
                }
            }
        }
    } catch (const std::exception& falha) {
        avisos.erro(QString::fromUtf8(falha.what()));
    }
    if (formulario.remarcarSelecao)
        formulario.remarcarSelecao();
    return impressas;
}

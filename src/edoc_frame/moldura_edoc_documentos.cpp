#include "edoc_frame/moldura_edoc.h"

#include "edoc_core/relatorio_abastecimento.h"
#include "forms/print_or_preview.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace edoc {

void MolduraEdoc::imprimirAbastecimentoViagem(bool p_imprimir)
{
    FormularioAbastecimento formulario;
    formulario.selecionarCTe = [this] {
        QList<double> ids;
        db::Query* selecao = selecionarCTe();
        if (selecao)
            for (selecao->first(); !selecao->eof(); selecao->next())
                ids << selecao->fieldByName(QStringLiteral("id_cte")).asFloat();
        return ids;
    };
    formulario.travarBotoes = [this](bool travar) { travarOperacoes(travar); };
    formulario.preview = [this](report::Report& relatorio) { forms::printOrPreview(relatorio, false, this); };
    ::previewAbastecimentoViagem(p_imprimir, formulario);
}

} // namespace edoc

#include "edoc_companions/layouts_certificado.h"

#include "edoc_companions/relatorio_certificado_sanitario.h"
#include "frame/U_Utilitarios.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/report/character_grid.h"

#include <QHash>

namespace layouts_certificado {

namespace {

using Form = TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// Where a pre-printed form takes the note's rows: one line per product (quantity, kind of volume,
// description, weight; the product's SIF code first where the form has its column), between the
// first and the last item line of each sheet, and which totals block ends each sheet.
struct Formulario
{
    int primeiraLinha;
    int ultimaLinha;
    int colunaSif; // 0: no SIF code column
    int colunaQuantidade;
    int colunaNatureza;
    int colunaDescricao;
    int larguraDescricao;
    int colunaPeso;
    void (Form::*totais)();
};

constexpr Formulario kBlocoLinha23{8, 21, 0, 2, 14, 22, 56, 80, &Form::ImprimeTotaisCertificadoSanitario};
constexpr Formulario kGuiaA{8, 21, 0, 2, 14, 22, 56, 80, &Form::ImprimeTotaisGuiaTransitoA};
constexpr Formulario kGuiaASif{8, 21, 2, 20, 32, 40, 44, 86, &Form::ImprimeTotaisGuiaTransitoA};
constexpr Formulario kGuiaB{8, 22, 0, 2, 14, 22, 56, 80, &Form::ImprimeTotaisGuiaTransitoB};
constexpr Formulario kGuiaC{10, 36, 0, 2, 14, 22, 56, 80, &Form::ImprimeTotaisGuiaTransitoC};
constexpr Formulario kGuiaD{8, 22, 0, 2, 14, 22, 56, 80, &Form::ImprimeTotaisGuiaTransitoD};
constexpr Formulario kCertificadoB{10, 36, 0, 2, 14, 22, 56, 80, &Form::ImprimeTotaisCertificadoSanitarioB};

QString numero(const QString& formato, double valor, int largura)
{
    return AlinhaDireita(platform::FormatSettings::instance().formatFloat(formato, valor), largura);
}

void imprimirFormulario(Form& f, const Formulario& l)
{
    db::Query& linhas = *f.Q_Relatorio;
    report::CharacterGrid& pagina = *f.RDprint1;
    const auto valor = [&](const char* nome) { return linhas.fieldByName(QLatin1String(nome)); };

    f.Total_Quantidade = 0;
    f.Total_Peso = 0;
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        f.Total_Quantidade += valor("QUANTIDADE").asFloat();
        f.Total_Peso += valor("PESO").asFloat();
    }
    linhas.first();
    f.Consignatario_Ini = valor("CONSIGNATARIO").asString();
    f.Destino_Ini = valor("DESTINO").asString();
    f.ChecouDiversos = false;
    f.ImprimeDiversos = false;
    f.Col = 0;
    f.LinIni = l.primeiraLinha;
    f.Lin = f.LinIni;
    f.Total_Formulario_Qtde = 0;
    f.Total_Formulario_Peso = 0;

    const int rows = linhas.recordCount();
    for (int i = 0; !linhas.eof(); linhas.next(), ++i) {
        if (f.Lin > l.ultimaLinha) {
            (f.*l.totais)();
            pagina.newPage();
            f.Lin = f.LinIni;
            f.Total_Formulario_Qtde = 0;
            f.Total_Formulario_Peso = 0;
        }
        // The rule looks at the last row against the first.
        if (i == rows - 1)
            f.VerificaDiversos();
        if (l.colunaSif > 0)
            pagina.print(f.Lin, f.Col + l.colunaSif, valor("CODIGO_PRODUTO_SIF").asString());
        pagina.print(f.Lin, f.Col + l.colunaQuantidade, numero(QStringLiteral(",0.00"), valor("QUANTIDADE").asFloat(), 10));
        pagina.print(f.Lin, f.Col + l.colunaNatureza, valor("NATUREZA_VOLUME").asString());
        pagina.print(f.Lin, f.Col + l.colunaDescricao,
                     f.RemoveChar(valor("DESCRICAO").asString()).left(l.larguraDescricao));
        pagina.print(f.Lin, f.Col + l.colunaPeso, numero(QStringLiteral(",0.000"), valor("PESO").asFloat(), 15));
        f.Total_Formulario_Qtde += valor("QUANTIDADE").asFloat();
        f.Total_Formulario_Peso += valor("PESO").asFloat();
        ++f.Lin;
    }
    linhas.last();
    (f.*l.totais)();
}

QHash<QString, Rotina>& registro()
{
    // The transit guides and the certificates of the forms the totals blocks were drawn for, each
    // on the block whose places fit its page.
    static QHash<QString, Rotina> rotinas = [] {
        const std::pair<const char*, Formulario> formularios[] = {
            {"guia_transito_a", kGuiaA},        {"guia_transito_b", kGuiaB},
            {"guia_transito_c", kGuiaC},        {"guia_transito_d", kGuiaD},
            {"guia_transito_e", kGuiaASif},     {"guia_transito_f", kGuiaC},
            {"guia_transito_g", kGuiaA},        {"guia_transito_h", kGuiaB},
            {"guia_transito_i", kGuiaD},        {"guia_transito_j", kGuiaD},
            {"guia_transito_k", kGuiaA},        {"guia_transito_l", kGuiaB},
            {"certificado_sanitario_a", kBlocoLinha23}, {"certificado_sanitario_b", kBlocoLinha23},
            {"certificado_sanitario_c", kCertificadoB}, {"certificado_sanitario_d", kCertificadoB},
            {"certificado_sanitario_e", kCertificadoB}, {"certificado_sanitario_f", kCertificadoB},
            {"certificado_sanitario_g", kCertificadoB}, {"certificado_sanitario_h", kCertificadoB},
            {"certificado_sanitario_i", kBlocoLinha23}, {"certificado_sanitario_j", kBlocoLinha23},
            {"certificado_sanitario_k", kBlocoLinha23}, {"certificado_sanitario_l", kBlocoLinha23},
        };
        QHash<QString, Rotina> r;
        for (const auto& [nome, formulario] : formularios)
            r.insert(QLatin1String(nome), [f = formulario](Form& form) { imprimirFormulario(form, f); });
        return r;
    }();
    return rotinas;
}

} // namespace

void registrar(const QString& nome, Rotina rotina)
{
    registro().insert(nome, std::move(rotina));
}

QStringList nomes()
{
    QStringList todos = registro().keys();
    todos.sort();
    return todos;
}

void executar(const QString& nome, TF_Rel_Nota_Avulsa_Certificado_Inspecao& form)
{
    const Rotina rotina = nome.isEmpty() ? Rotina() : registro().value(nome);
    if (!rotina)
        throw ErroCarregandoDll();
    rotina(form);
}

} // namespace layouts_certificado

// The totals blocks of the sanitary certificates and transit guides: each prints the note's
// totals, the shipment's parties and the form's own values at fixed places of its pre-printed
// form, one set of places for the billing method "METODO_C" and one for any other.

#include "edoc_companions/relatorio_certificado_sanitario.h"

#include "forms/U_NumEdit.h"
#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/report/character_grid.h"

#include <QLineEdit>
#include <QTimeEdit>
#include <initializer_list>

namespace {

enum class Item {
    Notas,
    Serie,
    Peso,
    Quantidade,
    Graus,
    PontoEmbarque,
    Remetente,
    Embarcador,
    Embarcador35,
    Estabelecimento,        // ESTABELECIMENTO_ORIGEM + "- S.I.F " + the SIF typed
    EstabelecimentoDigitado, // the same, or the origin establishment typed when there is one
    EstabelecimentoSemDados, // the same, only when the company's data are not printed
    CidadeEmpresa,          // company data: only when printed
    NomeEmpresa,
    NomeEmpresa35,
    RegistroPlanta,
    Planta,
    PlantaComRegistro,
    ConsignatarioDiversos, // "DIVERSOS" when several consignees
    ConsignatarioInicial,  // the first consignee otherwise
    TransportePlano,       // without company data
    TransporteRodoviario,  // "Rodoviário - " with company data
    DestinoDiversos,
    DestinoNota,
    HoraLacre,
    Lacre,
    Vias,
    CidadeRelatorio, // the company's city of the rows, right-aligned in 24, and ","
    Dia,
    Mes,
    Ano,
    DiaEmissao, // the note's issue date
    MesEmissao,
    AnoEmissao,
};

struct Posicao
{
    int linha = 0; // 0: not printed in this set
    int coluna = 0;
};

struct Entrada
{
    Item item;
    Posicao metodoC;
    Posicao outro;
};

constexpr Posicao nao{};

using Form = TF_Rel_Nota_Avulsa_Certificado_Inspecao;

QString campo(const Form& f, const char* nome)
{
    return f.Q_Relatorio->fieldByName(QLatin1String(nome)).asString();
}

QDate hoje()
{
    return QDate::currentDate();
}

QDate emissao(const Form& f)
{
    return f.Q_Relatorio->fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().date();
}

// Whether the item prints for this note, and its text.
bool imprime(const Form& f, Item item)
{
    const bool dados = f.imprimeDadosCertificado();
    switch (item) {
    case Item::CidadeEmpresa:
    case Item::NomeEmpresa:
    case Item::NomeEmpresa35:
    case Item::RegistroPlanta:
    case Item::TransporteRodoviario:
        return dados;
    case Item::TransportePlano:
    case Item::EstabelecimentoSemDados:
        return !dados;
    case Item::ConsignatarioDiversos:
    case Item::DestinoDiversos:
        return f.ImprimeDiversos;
    case Item::ConsignatarioInicial:
    case Item::DestinoNota:
        return !f.ImprimeDiversos;
    default:
        return true;
    }
}

QString texto(const Form& f, Item item)
{
    const platform::FormatSettings& formatos = platform::FormatSettings::instance();
    const QString planta = BuscaConfiguracao(QStringLiteral("PLANTA_CERTIFICADO")).toString();
    const QString registro = BuscaConfiguracao(QStringLiteral("REGISTRO_PLANTA_CERTIFICADO")).toString();
    const QString estabelecimento = campo(f, "ESTABELECIMENTO_ORIGEM") + QStringLiteral("- S.I.F ") + f.EdtSif->text();
    switch (item) {
    case Item::Notas:
        return campo(f, "NOTAS");
    case Item::Serie:
        return f.edSerie->text();
    case Item::Peso:
        return AlinhaDireita(formatos.formatFloat(QStringLiteral(",0.000"), f.Total_Peso), 15);
    case Item::Quantidade:
        return AlinhaDireita(formatos.formatFloat(QStringLiteral(",0.00"), f.Total_Quantidade), 10);
    case Item::Graus:
        return f.edGrau1->text() + QLatin1Char(' ') + f.edGrau2->text();
    case Item::PontoEmbarque:
        return campo(f, "PONTO_EMBARQUE");
    case Item::Remetente:
        return campo(f, "REMETENTE");
    case Item::Embarcador:
        return campo(f, "EMBARCADOR");
    case Item::Embarcador35:
        return campo(f, "EMBARCADOR").left(35);
    case Item::Estabelecimento:
    case Item::EstabelecimentoSemDados:
        return estabelecimento;
    case Item::EstabelecimentoDigitado:
        return f.edtEstabelecimentoOrigem->text().isEmpty() ? estabelecimento : f.edtEstabelecimentoOrigem->text();
    case Item::CidadeEmpresa:
        return f.cidadeEmpresa();
    case Item::NomeEmpresa:
        return f.nomeEmpresa();
    case Item::NomeEmpresa35:
        return f.nomeEmpresa().left(35);
    case Item::RegistroPlanta:
        return registro;
    case Item::Planta:
        return planta;
    case Item::PlantaComRegistro:
        return f.imprimeDadosCertificado() ? planta + QStringLiteral(" - ") + registro : planta;
    case Item::ConsignatarioDiversos:
    case Item::DestinoDiversos:
        return QStringLiteral("DIVERSOS");
    case Item::ConsignatarioInicial:
        return f.Consignatario_Ini;
    case Item::TransportePlano:
        return f.edMeioTransporte->text();
    case Item::TransporteRodoviario:
        return QStringLiteral("Rodoviário - ") + f.edMeioTransporte->text();
    case Item::DestinoNota:
        return campo(f, "DESTINO");
    case Item::HoraLacre:
        return f.AdrockDateTimeEdit3->time().toString(platform::delphiToQtDateTimePattern(formatos.longTimeFormat));
    case Item::Lacre:
        return f.edNumeroLacre->text();
    case Item::Vias:
        return formatos.formatFloat(QStringLiteral("00"), f.edVias->GetValue());
    case Item::CidadeRelatorio:
        return AlinhaDireita(campo(f, "CIDADE"), 24) + QLatin1Char(',');
    case Item::Dia:
        return hoje().toString(QStringLiteral("dd"));
    case Item::Mes:
        return RetornaNomeMes(hoje().month());
    case Item::Ano:
        return hoje().toString(QStringLiteral("yyyy"));
    case Item::DiaEmissao:
        return emissao(f).toString(QStringLiteral("dd"));
    case Item::MesEmissao:
        return RetornaNomeMes(emissao(f).month());
    case Item::AnoEmissao:
        return emissao(f).toString(QStringLiteral("yyyy"));
    }
    return {};
}

bool linhaDaData(Item item)
{
    switch (item) {
    case Item::Dia:
    case Item::Mes:
    case Item::Ano:
    case Item::DiaEmissao:
    case Item::MesEmissao:
    case Item::AnoEmissao:
        return true;
    default:
        return false;
    }
}

// Prints the block's items at the set of places of the billing method; the date line in the
// normal font, the rest in the page's compressed one.
void imprimirBloco(Form& f, std::initializer_list<Entrada> bloco)
{
    const bool metodoC = f.metodoC();
    for (const Entrada& e : bloco) {
        const Posicao p = metodoC ? e.metodoC : e.outro;
        if (p.linha == 0 || !imprime(f, e.item))
            continue;
        f.RDprint1->print(p.linha, f.Col + p.coluna, texto(f, e.item),
                          linhaDaData(e.item) ? report::GridFont::Normal : report::GridFont::Page);
    }
}

// A block with one set of places for both methods.
Entrada uma(Item item, int linha, int coluna)
{
    return {item, {linha, coluna}, {linha, coluna}};
}

} // namespace

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario()
{
    imprimirBloco(*this, {
                             {Item::Notas, {23, 24}, {23, 32}},
                             {Item::Serie, {23, 44}, {23, 60}},
                             {Item::Peso, {23, 66}, {23, 76}},
                             {Item::Quantidade, {23, 87}, {23, 97}},
                             {Item::Graus, {23, 103}, {23, 113}},
                             {Item::PontoEmbarque, {26, 31}, nao},
                             {Item::Remetente, {26, 95}, nao},
                             {Item::Embarcador, {28, 97}, nao},
                             {Item::CidadeEmpresa, {26, 37}, {26, 37}},
                             {Item::NomeEmpresa, {26, 103}, {26, 103}},
                             {Item::Planta, {27, 25}, {27, 33}},
                             {Item::ConsignatarioDiversos, {27, 89}, {27, 103}},
                             {Item::ConsignatarioInicial, {27, 99}, {26, 95}},
                             {Item::RegistroPlanta, {28, 47}, {28, 47}},
                             {Item::NomeEmpresa, {28, 103}, {28, 103}},
                             {Item::TransportePlano, {29, 28}, {29, 35}},
                             {Item::TransporteRodoviario, {29, 39}, {29, 39}},
                             {Item::DestinoDiversos, {29, 96}, {29, 96}},
                             {Item::DestinoNota, {29, 92}, {29, 96}},
                             {Item::HoraLacre, {30, 38}, {30, 47}},
                             {Item::Lacre, {30, 89}, {30, 100}},
                             {Item::Vias, {31, 79}, {31, 87}},
                             {Item::Dia, {34, 87}, {34, 94}},
                             {Item::Mes, {34, 97}, {34, 106}},
                             {Item::Ano, {34, 122}, {34, 135}},
                         });
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoA()
{
    imprimirBloco(*this, {
                             {Item::Notas, {23, 25}, {23, 32}},
                             {Item::Serie, {23, 55}, {23, 60}},
                             {Item::Peso, {23, 71}, {23, 76}},
                             {Item::Quantidade, {23, 92}, {23, 97}},
                             {Item::Graus, {23, 107}, {23, 113}},
                             {Item::PontoEmbarque, {24, 31}, nao},
                             {Item::Remetente, {24, 95}, nao},
                             {Item::Embarcador, {26, 97}, nao},
                             {Item::Estabelecimento, {26, 41}, nao},
                             uma(Item::CidadeEmpresa, 26, 37),
                             uma(Item::NomeEmpresa, 26, 103),
                             uma(Item::NomeEmpresa, 28, 103),
                             {Item::Planta, {25, 28}, {27, 33}},
                             {Item::ConsignatarioDiversos, {25, 98}, {27, 103}},
                             {Item::ConsignatarioInicial, {25, 98}, {27, 103}},
                             uma(Item::RegistroPlanta, 28, 47),
                             {Item::TransportePlano, {27, 30}, {28, 35}},
                             uma(Item::TransporteRodoviario, 29, 39),
                             {Item::DestinoDiversos, {27, 92}, {29, 96}},
                             {Item::DestinoNota, {27, 92}, {29, 96}},
                             {Item::HoraLacre, {28, 40}, {30, 47}},
                             {Item::Lacre, {28, 96}, {30, 100}},
                             {Item::Vias, {29, 80}, {31, 87}},
                             {Item::CidadeRelatorio, {32, 25}, nao},
                             {Item::Dia, {32, 77}, {34, 94}},
                             {Item::Mes, {32, 95}, {34, 106}},
                             {Item::Ano, {32, 126}, {34, 135}},
                         });
}

// Its second set of places would put the series among the note numbers and the weight on the
// quantity: they take the first set's places, which keep them apart.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoB()
{
    imprimirBloco(*this, {
                             uma(Item::Notas, 24, 25),
                             uma(Item::Serie, 24, 55),
                             uma(Item::Peso, 24, 71),
                             uma(Item::Quantidade, 24, 92),
                             uma(Item::Graus, 24, 107),
                             {Item::PontoEmbarque, {26, 26}, nao},
                             {Item::Remetente, {26, 87}, nao},
                             {Item::Embarcador35, {28, 87}, nao},
                             {Item::Estabelecimento, {28, 27}, nao},
                             uma(Item::CidadeEmpresa, 28, 37),
                             uma(Item::NomeEmpresa35, 28, 103),
                             uma(Item::Planta, 27, 26),
                             uma(Item::ConsignatarioDiversos, 27, 90),
                             uma(Item::ConsignatarioInicial, 27, 87),
                             uma(Item::TransportePlano, 29, 26),
                             uma(Item::TransporteRodoviario, 29, 26),
                             uma(Item::DestinoDiversos, 29, 87),
                             uma(Item::DestinoNota, 29, 87),
                             {Item::HoraLacre, {30, 30}, {30, 50}},
                             uma(Item::Lacre, 30, 87),
                             {Item::Vias, {31, 56}, {31, 60}},
                             {Item::CidadeRelatorio, {34, 23}, nao},
                             {Item::Dia, {34, 70}, {34, 75}},
                             {Item::Mes, {34, 93}, {34, 95}},
                             {Item::Ano, {34, 117}, {34, 120}},
                         });
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoD()
{
    imprimirBloco(*this, {
                             uma(Item::Notas, 24, 25),
                             uma(Item::Serie, 24, 55),
                             uma(Item::Peso, 24, 71),
                             uma(Item::Quantidade, 24, 89),
                             uma(Item::Graus, 24, 107),
                             uma(Item::PontoEmbarque, 27, 28),
                             uma(Item::Remetente, 27, 88),
                             uma(Item::Embarcador, 29, 90),
                             uma(Item::EstabelecimentoDigitado, 29, 36),
                             uma(Item::CidadeEmpresa, 29, 37),
                             uma(Item::NomeEmpresa, 29, 103),
                             uma(Item::PlantaComRegistro, 28, 26),
                             uma(Item::ConsignatarioDiversos, 28, 90),
                             uma(Item::ConsignatarioInicial, 28, 90),
                             uma(Item::RegistroPlanta, 29, 47),
                             uma(Item::TransportePlano, 30, 27),
                             uma(Item::TransporteRodoviario, 30, 39),
                             uma(Item::DestinoDiversos, 30, 87),
                             uma(Item::DestinoNota, 30, 87),
                             uma(Item::HoraLacre, 31, 38),
                             uma(Item::Lacre, 31, 89),
                             uma(Item::Vias, 32, 78),
                             uma(Item::CidadeRelatorio, 35, 28),
                             uma(Item::DiaEmissao, 35, 73),
                             uma(Item::MesEmissao, 35, 96),
                             uma(Item::AnoEmissao, 35, 121),
                         });
}

// The registration and the company's name would share 43:41: the name goes a line up.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioB()
{
    imprimirBloco(*this, {
                             uma(Item::Notas, 38, 25),
                             uma(Item::Serie, 38, 83),
                             uma(Item::Graus, 38, 135),
                             uma(Item::PontoEmbarque, 41, 34),
                             uma(Item::Remetente, 41, 101),
                             uma(Item::Embarcador, 43, 100),
                             uma(Item::EstabelecimentoSemDados, 43, 41),
                             uma(Item::RegistroPlanta, 43, 41),
                             uma(Item::NomeEmpresa, 42, 41),
                             uma(Item::ConsignatarioDiversos, 42, 103),
                             uma(Item::ConsignatarioInicial, 42, 103),
                             uma(Item::TransportePlano, 44, 33),
                             uma(Item::TransporteRodoviario, 44, 33),
                             uma(Item::DestinoDiversos, 44, 98),
                             uma(Item::DestinoNota, 44, 98),
                             uma(Item::HoraLacre, 45, 48),
                             uma(Item::Lacre, 46, 30),
                             uma(Item::Vias, 47, 99),
                             uma(Item::CidadeRelatorio, 51, 68),
                             uma(Item::Dia, 51, 114),
                             uma(Item::Mes, 51, 125),
                             uma(Item::Ano, 51, 151),
                         });
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoC()
{
    ImprimeTotaisCertificadoSanitarioB();
}

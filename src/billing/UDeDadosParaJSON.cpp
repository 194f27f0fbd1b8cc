/*
 * Turns the current row of a data set into a JSON object under the control of a table of fields.
 * Each table is a function-local static: montaLista or montaChaves builds it on the first call,
 * and later calls return the same const object. A caller passes a table to DadosParaJSON, which
 * walks it in order, looks each column up in the row and lets the record's type choose the written
 * form. The RequisicaoJSON argument changes that form for texts, floating-point numbers,
 * date-times and missing money columns. Some combinations of type and column write no key at all.
 */
#include "billing/UDeDadosParaJSON.h"

#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <initializer_list>

namespace billing {
namespace {

using Tipo = TJSONTipoCampo;

// One row of a field table as written in the source. The pointers refer to string literals that
// montaLista copies into QString, so they are needed only while the list is built.
struct CampoMapeado
{
    const char* coluna; // nullptr: no column feeds the field
    const char* chave;
    Tipo tipo;
};

// Files each record under its column name, so indexOf on these lists searches by column and not by
// API key. Records without a column all get the empty key; they are still reached by position,
// which is how DadosParaJSON walks the list.
ListaDeDadosParaJSON montaLista(std::initializer_list<CampoMapeado> campos)
{
    ListaDeDadosParaJSON lista;
    for (const CampoMapeado& c : campos) {
        const QString coluna = c.coluna ? QString::fromLatin1(c.coluna) : QString();
        lista.adicionar(coluna,
                        std::make_unique<TDeDadosParaJSON>(coluna, QString::fromLatin1(c.chave), c.tipo));
    }
    return lista;
}

// The lists of keys only: column and API key left empty in their records.
ListaDeDadosParaJSON montaChaves(std::initializer_list<std::pair<const char*, Tipo>> chaves)
{
    // The name goes in as the list key only, so it is read with chave(i). NomeColunaAPI() of these
    // records is empty, and DadosParaJSON writes under that name, so these lists do not suit it as
    // they stand.
    ListaDeDadosParaJSON lista;
    for (const auto& [chave, tipo] : chaves)
        lista.adicionar(QString::fromLatin1(chave),
                        std::make_unique<TDeDadosParaJSON>(QString(), QString(), tipo));
    return lista;
}

const platform::FormatSettings& formatosJson()
{
    return platform::FormatSettings::instance();
}

// A blank display text is taken as no date and gives JSON null. Otherwise the value itself is
// formatted with `padrao`, regardless of how the column is displayed.
QJsonValue dataJson(const db::Field& f, const QString& padrao)
{
    if (f.displayText().trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    return f.asDateTime().toString(padrao);
}

} // namespace

// Appends without looking for an equal key, so the order of the calls is the order of the list and
// duplicates stay. Takes ownership of the record, which registro() later dereferences, so it must
// not be null.
void ListaDeDadosParaJSON::adicionar(const QString& chave, std::unique_ptr<TDeDadosParaJSON> registro)
{
    m_itens.emplace_back(chave, std::move(registro));
}

int ListaDeDadosParaJSON::indexOf(const QString& chave) const
{
    // A linear search that returns the first match: with several records under the empty key, only
    // the earliest can be found this way.
    for (size_t i = 0; i < m_itens.size(); ++i)
        if (m_itens[i].first.compare(chave, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const ListaDeDadosParaJSON& ListaCamposBoleto()
{
    // The left name is the column, the middle one the API's key. A nullptr column means the key is
    // sent with an empty string, since those records are all tpString; a tpString column missing
    // from the row ends the same way. VALOR is the only tpMoney record and hibrido the only
    // tpBoolean one.
    static const ListaDeDadosParaJSON lista = montaLista({
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento", Tipo::tpString},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", Tipo::tpString},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", Tipo::tpString},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", Tipo::tpString},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco", Tipo::tpString},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ", Tipo::tpString},
        {"EMAIL_FINANCEIRO", "SacadoEmail", Tipo::tpString},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", Tipo::tpString},
        {"BAIRRO", "SacadoEnderecoBairro", Tipo::tpString},
        {"CEP", "SacadoEnderecoCep", Tipo::tpString},
        {"CIDADE", "SacadoEnderecoCidade", Tipo::tpString},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", Tipo::tpString},
        {"ENDERECO", "SacadoEnderecoLogradouro", Tipo::tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", Tipo::tpString},
        {"UF", "SacadoEnderecoUf", Tipo::tpString},
        {"NOME_CLIENTE", "SacadoNome", Tipo::tpString},
        {"SacadoTelefone", "SacadoTelefone", Tipo::tpString},
        {"SacadoCelular", "SacadoCelular", Tipo::tpString},
        {"DATA_EMISSAO", "TituloDataEmissao", Tipo::tpString},
        {"DATA_VENCIMENTO", "TituloDataVencimento", Tipo::tpString},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero", Tipo::tpString},
        {"NUMERO_TITULO", "TituloNumeroDocumento", Tipo::tpString},
        {"VALOR", "TituloValor", Tipo::tpMoney},
        {"ACEITE_COBRANCA", "TituloAceite", Tipo::tpString},
        {"TituloDocEspecie", "TituloDocEspecie", Tipo::tpString},
        {nullptr, "TituloCodDesconto", Tipo::tpString},
        {"DATA_DESCONTO", "TituloDataDesconto", Tipo::tpString},
        {"DESCONTO", "TituloValorDescontoTaxa", Tipo::tpString},
        {nullptr, "TituloCodDesconto2", Tipo::tpString},
        {nullptr, "TituloDataDesconto2", Tipo::tpString},
        {nullptr, "TituloValorDescontoTaxa2", Tipo::tpString},
        {nullptr, "TituloCodigoJuros", Tipo::tpString},
        {nullptr, "TituloDataJuros", Tipo::tpString},
        {nullptr, "TituloValorJuros", Tipo::tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", Tipo::tpString},
        {"TituloDataMulta", "TituloDataMulta", Tipo::tpString},
        {"MULTA", "TituloValorMultaTaxa", Tipo::tpString},
        {"CODIGO_PROTESTO", "titulocodprotesto", Tipo::tpString},
        {"DIAS_PROTESTO", "TituloPrazoProtesto", Tipo::tpString},
        {nullptr, "TituloCodBaixaDevolucao", Tipo::tpString},
        {nullptr, "TituloPrazoBaixa", Tipo::tpString},
        {nullptr, "TituloSacadorAvalista", Tipo::tpString},
        {nullptr, "TituloSacadorAvalistaEndereco", Tipo::tpString},
        {nullptr, "TituloSacadorAvalistaCidade", Tipo::tpString},
        {nullptr, "TituloSacadorAvalistaCEP", Tipo::tpString},
        {nullptr, "TituloSacadorAvalistaUF", Tipo::tpString},
        {nullptr, "TituloInscricaoSacadorAvalista", Tipo::tpString},
        {nullptr, "TituloEmissaoBoleto", Tipo::tpString},
        {nullptr, "TituloCategoria", Tipo::tpString},
        {nullptr, "TituloPostagemBoleto", Tipo::tpString},
        {nullptr, "TituloCodEmissaoBloqueto", Tipo::tpString},
        {nullptr, "TituloOutrosAcrescimos", Tipo::tpString},
        {nullptr, "TituloInformacoesAdicionais", Tipo::tpString},
        {nullptr, "TituloInstrucoes", Tipo::tpString},
        {nullptr, "TituloParcela", Tipo::tpString},
        {nullptr, "TituloVariacaoCarteira", Tipo::tpString},
        {nullptr, "TituloCodigoReferencia", Tipo::tpString},
        {nullptr, "TituloTipoCobranca", Tipo::tpString},
        {"hibrido", "hibrido", Tipo::tpBoolean},
    });
    return lista;
}

const ListaDeDadosParaJSON& ListaCamposImpressao()
{
    // The single field is an integer, so a row without the column gives TipoImpressao 0.
    static const ListaDeDadosParaJSON lista =
        montaLista({{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", Tipo::tpInteger}});
    return lista;
}

const ListaDeDadosParaJSON& ListaCamposCedente()
{
    static const ListaDeDadosParaJSON lista = montaChaves({
        {"CedenteRazaoSocial", Tipo::tpString},
        {"CedenteNomeFantasia", Tipo::tpString},
        {"CedenteCPFCNPJ", Tipo::tpString},
        {"CedenteEnderecoLogradouro", Tipo::tpString},
        {"CedenteEnderecoNumero", Tipo::tpString},
        {"CedenteEnderecoComplemento", Tipo::tpString},
        {"CedenteEnderecoBairro", Tipo::tpString},
        {"CedenteEnderecoCEP", Tipo::tpString},
        {"CedenteEnderecoCidadeIBGE", Tipo::tpString},
        {"CedenteTelefone", Tipo::tpString},
        {"CedenteEmail", Tipo::tpString},
    });
    return lista;
}

const ListaDeDadosParaJSON& ListaCamposConta()
{
    static const ListaDeDadosParaJSON lista = montaChaves({
        {"ContaCodigoBanco", Tipo::tpString},
        {"ContaAgencia", Tipo::tpString},
        {"ContaAgenciaDV", Tipo::tpString},
        {"ContaNumero", Tipo::tpString},
        {"ContaNumeroDV", Tipo::tpString},
        {"ContaTipo", Tipo::tpString},
        {"ContaCodigoBeneficiario", Tipo::tpString},
        {"ContaCodigoEmpresa", Tipo::tpString},
        {"ContaValidacaoAtiva", Tipo::tpBoolean},
        {"ContaImpressaoAtualizada", Tipo::tpBoolean},
    });
    return lista;
}

const ListaDeDadosParaJSON& ListaCamposConvenio()
{
    static const ListaDeDadosParaJSON lista = montaChaves({
        {"ConvenioNumero", Tipo::tpString},
        {"ConvenioDescricao", Tipo::tpString},
        {"ConvenioCarteira", Tipo::tpString},
        {"ConvenioEspecie", Tipo::tpString},
        {"ConvenioPadraoCNAB", Tipo::tpString},
        {"ConvenioReiniciarDiariamente", Tipo::tpBoolean},
        {"ConvenioNumeroRemessa", Tipo::tpString},
        {"ConvenioUtilizaVan", Tipo::tpBoolean},
        {"Conta", Tipo::tpInteger},
        {"ConvenioDensidaDeRemessa", Tipo::tpInteger},
        {"ConvenioApiId", Tipo::tpString},
        {"ConvenioApiKey", Tipo::tpString},
        {"ConvenioApiSecret", Tipo::tpString},
        {"ConvenioEstacao", Tipo::tpString},
        {"ConvenioNossoNumeroBanco", Tipo::tpBoolean},
    });
    return lista;
}

ObjetoJson DadosParaJSON(const db::DataSet& dados, const ListaDeDadosParaJSON& lista,
                         RequisicaoJSON requisicao)
{
    const bool registro = requisicao == RequisicaoJSON::Registro;
    ObjetoJson objeto;
    for (int i = 0; i < lista.count(); ++i) {
        const TDeDadosParaJSON& r = lista.registro(i);
        const QString& chave = r.NomeColunaAPI();
        // An empty name skips the lookup; having no name and finding no such column both end in a
        // null pointer and the defaults below.
        const db::Field* f =
            r.NomeColunaDataSet().isEmpty() ? nullptr : dados.findField(r.NomeColunaDataSet());
        if (!f) {
            switch (r.TipoDoCampoJSON()) {
            case Tipo::tpString:
                objeto.inserir(chave, QString());
                break;
            case Tipo::tpNumeric:
            case Tipo::tpInteger:
                objeto.inserir(chave, 0);
                break;
            case Tipo::tpBoolean:
                objeto.inserir(chave, false);
                break;
            case Tipo::tpDate:
            case Tipo::tpDateTime:
                objeto.inserir(chave, QJsonValue(QJsonValue::Null));
                break;
            case Tipo::tpMoney:
                // Without the column, a registration carries the number 0, while a print request
                // leaves the key out.
                if (registro)
                    objeto.inserir(chave, 0);
                break;
            }
            continue;
        }
        const bool flutuante = f->dataType() == db::FieldType::Float;
        switch (r.TipoDoCampoJSON()) {
        case Tipo::tpString: {
            QString texto = f->displayText();
            // Only the capital Á is replaced, and only for a registration: "ÁREA" becomes "AREA",
            // while "área" and other accents pass unchanged.
            if (registro)
                texto.replace(u'Á', u'A');
            objeto.inserir(chave, texto);
            break;
        }
        case Tipo::tpNumeric:
            // A float travels in a registration as its display text, a JSON string, and in a print
            // request as a number. An integer column is a number in both; for a column of another
            // type the key is not written.
            if (flutuante)
                objeto.inserir(chave, registro ? QJsonValue(f->displayText()) : QJsonValue(f->asFloat()));
            else if (f->dataType() == db::FieldType::Integer)
                objeto.inserir(chave, f->asInteger());
            break;
        case Tipo::tpInteger:
            objeto.inserir(chave, f->asInteger());
            break;
        case Tipo::tpBoolean:
            objeto.inserir(chave, f->asBoolean());
            break;
        case Tipo::tpDate:
            objeto.inserir(chave, dataJson(*f, QStringLiteral("dd-MM-yyyy")));
            break;
        case Tipo::tpDateTime:
            // The requests differ in the mark before the milliseconds: 14:07:09.045 on 5 March
            // 2024 gives 05-03-2024T14:07:09.045 in a registration and 05-03-2024T14:07:09:045 in
            // a print request. The quotes keep T a literal letter.
            objeto.inserir(chave, dataJson(*f, registro ? QStringLiteral("dd-MM-yyyy'T'HH:mm:ss.zzz")
                                                        : QStringLiteral("dd-MM-yyyy'T'HH:mm:ss:zzz")));
            break;
        case Tipo::tpMoney:
            // The mask groups thousands and keeps two decimals, so the amount is written in
            // formatted form, unlike the plain 0 of a missing column. A column that is not Float
            // writes no key, in either request.
            if (flutuante)
                objeto.inserir(chave, formatosJson().formatFloat(QStringLiteral("#,##0.00"), f->asFloat()));
            break;
        }
    }
    return objeto;
}

} // namespace billing

/*
 * Turns parsed TX2 groups into the XML text of an MDF-e, a CT-e or a batch of NF-e notes. Tables
 * say where a field or group goes, and one builder places the elements below the root, so the
 * order lists, not the TX2 lines, fix the order of the children they name. MDF-e and CT-e share a
 * converter that looks fields up by number; NF-e looks them up by letter code and treats items and
 * parts separately. Groups are walked in TX2 order, because a path leads into the last element of
 * each name. Structural errors throw ErroKit, so no partial XML is returned.
 */
#include "platform/kit/layout_xml.h"

#include "platform/kit/erro_kit.h"
#include "platform/kit/nfe_xml.h"

#include <QDomDocument>
#include <QHash>
#include <QRegularExpression>
#include <vector>

namespace kit {

namespace {

// Where the fields of a numbered range go, relative to their group's element: "" the element
// itself, "a/b" a sub-group, "@x" an attribute, "a@x" an attribute of a sub-group.
struct RegraCampo
{
    // Both ends belong to the range, so a single field repeats its number, as in {42, 42, ...}.
    int de;
    int ate;
    const char* caminho;
};

// A TX2 group of a numbered layout: the element it becomes and where (relative to the document's
// information element; a group nested in another becomes a child of that group's element, and an
// empty element name puts its fields into the parent's element).
struct RegraGrupo
{
    const char* nome;
    // Followed only for a top-level group of the TX2; a nested group goes straight under its
    // parent's element, whatever this path says.
    const char* caminhoPai;
    const char* elemento;
    // Fields in none of these ranges go into the group's own element, so the list needs only the
    // others.
    std::vector<RegraCampo> campos;
};

// The order of the sub-groups of a group, as the layout fixes it; other children follow.
using Ordem = QHash<QString, QStringList>;

// Builds one XML document, putting each new child where the parent's order list wants it. The list
// is found by the parent's tag name alone, not its path, so elements of the same name share one
// list wherever they stand, as prop does under veicTracao and veicReboque.
class Construtor
{
public:
    explicit Construtor(const Ordem& ordem) : m_ordem(ordem) {}

    QDomDocument documento;

    // Adds a new element even when one of that name exists; garantir is the method that reuses.
    // With ide and infModal already in an infMDFe, emit has position 1: ide at 0 is passed,
    // infModal at 2 comes later, so emit goes before infModal.
    QDomElement novoFilho(QDomElement pai, const QString& nome)
    {
        QDomElement filho = documento.createElement(nome);
        const QStringList ordem = m_ordem.value(pai.tagName());
        const qsizetype posicao = ordem.indexOf(nome);
        // A name missing from the list, or a parent without a list, gives -1, and the child is
        // simply appended in writing order.
        if (posicao >= 0) {
            for (QDomElement irmao = pai.firstChildElement(); !irmao.isNull(); irmao = irmao.nextSiblingElement()) {
                const qsizetype outra = ordem.indexOf(irmao.tagName());
                // Strictly greater, so a repeated element lands after its equals and repetitions
                // keep their TX2 order. Unlisted siblings have -1 and never stop the search.
                if (outra > posicao) {
                    pai.insertBefore(filho, irmao);
                    return filho;
                }
            }
        }
        pai.appendChild(filho);
        return filho;
    }

    // The sub-group at the path, the last one of each name, created where missing.
    QDomElement garantir(QDomElement base, const QString& caminho)
    {
        QDomElement atual = base;
        for (const QString& parte : caminho.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            // Taking the last one ties a field or group to the latest repetition: once a second
            // infMunDescarga is open, infDoc/infMunDescarga leads to it and no longer to the
            // first. An empty path has no parts and returns the base itself.
            QDomElement existente = atual.lastChildElement(parte);
            atual = existente.isNull() ? novoFilho(atual, parte) : existente;
        }
        return atual;
    }

    // One field at a placement ("", "a/b", "@x", "a/b@x"); empty values stay out.
    void colocar(QDomElement elemento, const QString& colocacao, const QString& chave, const QString& valor)
    {
        // Must come before garantir, or blank fields would leave the empty sub-groups of their
        // path in the XML.
        if (valor.isEmpty())
            return;
        const qsizetype arroba = colocacao.indexOf(QLatin1Char('@'));
        // In "infModal@versaoModal" the left part is the path and the rest names the attribute; in
        // "@Id" the left part is empty, so the attribute goes on the element itself. Writing an
        // attribute again replaces it, while writing a field again adds a second element.
        if (arroba >= 0) {
            garantir(elemento, colocacao.left(arroba)).setAttribute(colocacao.mid(arroba + 1), valor);
            return;
        }
        QDomElement campo = novoFilho(garantir(elemento, colocacao), nomeElemento(chave));
        campo.appendChild(documento.createTextNode(valor));
    }

private:
    // A reference, so the table must outlive the builder; the tables passed in are function-local
    // statics, which do.
    const Ordem& m_ordem;
};

QString serializar(const QDomDocument& documento)
{
    // No indentation: the parsers expect no whitespace-only text between elements.
    QString texto = documento.toString(-1);
    texto.remove(QLatin1Char('\n'));
    return texto;
}

QDomElement raiz(Construtor& construtor, const QString& nome, const QString& espacoNomes)
{
    QDomElement elemento = construtor.documento.createElement(nome);
    elemento.setAttribute(QStringLiteral("xmlns"), espacoNomes);
    construtor.documento.appendChild(elemento);
    return elemento;
}

// --- numbered layouts (MDF-e, CT-e) ------------------------------------------------------------

const RegraGrupo* regraDoGrupo(const std::vector<RegraGrupo>& regras, const QString& nome)
{
    for (const RegraGrupo& regra : regras)
        if (nome.compare(QLatin1String(regra.nome), Qt::CaseInsensitive) == 0)
            return &regra;
    // Not an error: an unknown group becomes an element of its own name with its numbered fields
    // directly inside.
    return nullptr;
}

// The first range that holds the number wins. In the Rodo group, 30 lies in 28 to 33 and gives
// veicTracao/prop, 35 gives veicTracao, and 12 lies in no range, so the empty result puts it into
// rodo itself.
QString colocacaoNumerada(const RegraGrupo* regra, int numero)
{
    if (regra && numero >= 0)
        for (const RegraCampo& campo : regra->campos)
            if (numero >= campo.de && numero <= campo.ate)
                return QString::fromLatin1(campo.caminho);
    return {};
}

void preencherNumerado(Construtor& construtor, QDomElement elemento, const GrupoTx2& grupo, const RegraGrupo* regra)
{
    for (const auto& [chave, valor] : grupo.campos) {
        const int numero = numeroCampo(chave);
        if (numero < 0)
            continue; // the kit's own settings ("idLote", "versao"...)
        construtor.colocar(elemento, colocacaoNumerada(regra, numero), chave, valor);
    }
}

// Converts one group and, by recursion, those nested in it. A top-level group is attached through
// its rule's path from info, so the TX2 must give a parent before its dependants: a top-level
// condutor ahead of Rodo would create infModal/rodo through its path, and Rodo would then open a
// second rodo beside it.
void converterGrupoNumerado(Construtor& construtor, const std::vector<RegraGrupo>& regras, QDomElement info,
                            QDomElement pai, const GrupoTx2& grupo, bool aninhado)
{
    const RegraGrupo* regra = regraDoGrupo(regras, grupo.nome);
    QDomElement elemento;
    // With an empty element name the fields join the parent: info for a top-level group, the seg
    // element for a NAVER nested in a seg.
    if (regra && QLatin1String(regra->elemento).isEmpty()) {
        elemento = pai;
    } else {
        const QString nome = regra ? QString::fromLatin1(regra->elemento) : grupo.nome;
        // Nesting already says which repetition the group belongs to, so an infPrazo inside an
        // infPag stays in that one. An unknown top-level group gets an empty path, which means
        // info.
        const QDomElement base =
            aninhado ? pai : construtor.garantir(info, regra ? QString::fromLatin1(regra->caminhoPai) : QString());
        elemento = construtor.novoFilho(base, nome);
    }
    preencherNumerado(construtor, elemento, grupo, regra);
    for (const GrupoTx2& filho : grupo.filhos)
        converterGrupoNumerado(construtor, regras, info, elemento, filho, true);
}

// The main group (exactly one) fills the information element itself; every other top-level group
// belongs to it.
QString converterNumerado(const DocumentoTx2& tx2, const QString& grupoPrincipal, const QString& nomeRaiz,
                          const QString& nomeInfo, const QString& espacoNomes, const QString& versaoPadrao,
                          const std::vector<RegraGrupo>& regras, const Ordem& ordem)
{
    int principais = 0;
    for (const GrupoTx2& grupo : tx2.grupos)
        if (grupo.nome.compare(grupoPrincipal, Qt::CaseInsensitive) == 0)
            ++principais;
    // With none, info would lack its key and header; with two, both headers would be poured into
    // the same info.
    if (principais != 1)
        throw ErroKit(QStringLiteral("TX2 inválido: esperado exatamente um grupo 'incluir%1', encontrados %2")
                          .arg(grupoPrincipal)
                          .arg(principais));

    Construtor construtor(ordem);
    QDomElement documento = raiz(construtor, nomeRaiz, espacoNomes);
    QDomElement info = construtor.novoFilho(documento, nomeInfo);
    // Only a default: field 2 of the main group maps to @versao and replaces it, unless it is
    // blank, which colocar skips.
    info.setAttribute(QStringLiteral("versao"), versaoPadrao);
    for (const GrupoTx2& grupo : tx2.grupos) {
        if (grupo.nome.compare(grupoPrincipal, Qt::CaseInsensitive) == 0) {
            preencherNumerado(construtor, info, grupo, regraDoGrupo(regras, grupoPrincipal));
            // These count as nested, so they go directly under info and their rule's path is not
            // followed, unlike that of the top-level groups below.
            for (const GrupoTx2& filho : grupo.filhos)
                converterGrupoNumerado(construtor, regras, info, info, filho, true);
        } else {
            converterGrupoNumerado(construtor, regras, info, info, grupo, false);
        }
    }
    // Checked after the conversion because the key arrives as field 3 of the main group; a blank
    // one sets no attribute and is caught here too.
    if (info.attribute(QStringLiteral("Id")).isEmpty())
        throw ErroKit(QStringLiteral("TX2 inválido: a chave de acesso (id_3) não foi informada"));
    return serializar(construtor.documento);
}

// Field 42 sets an attribute on infModal, creating that element if needed, and the Rodo group then
// finds it by its path and adds rodo to it. In the same way field 213 creates infANTT/valePed, and
// top-level disp groups after it join that valePed.
const std::vector<RegraGrupo>& regrasMDFe()
{
    static const std::vector<RegraGrupo> regras = {
        {"enviMDFe", "", "",
         {{2, 2, "@versao"},
          {3, 3, "@Id"},
          {5, 25, "ide"},
          {26, 29, "emit"},
          {30, 41, "emit/enderEmit"},
          {42, 42, "infModal@versaoModal"},
          {69, 75, "tot"},
          {79, 80, "infAdic"},
          {179, 184, "infRespTec"},
          {200, 203, "prodPred"},
          {204, 206, "prodPred/infLotacao/infLocalCarrega"},
          {207, 209, "prodPred/infLotacao/infLocalDescarrega"}}},
        {"infMunCarrega", "ide", "infMunCarrega", {}},
        {"infPercurso", "ide", "infPercurso", {}},
        {"infMunDescarga", "infDoc", "infMunDescarga", {}},
        {"infCTe", "infDoc/infMunDescarga", "infCTe", {}},
        {"infNFe", "infDoc/infMunDescarga", "infNFe", {}},
        {"lacres", "", "lacres", {}},
        {"Rodo", "infModal", "rodo",
         {{2, 2, "infANTT"},
          {5, 9, "veicTracao"},
          {11, 11, "veicTracao/prop"},
          {28, 33, "veicTracao/prop"},
          {34, 36, "veicTracao"},
          {213, 213, "infANTT/valePed"}}},
        {"INFCIOT", "infModal/rodo/infANTT", "infCIOT", {}},
        {"condutor", "infModal/rodo/veicTracao", "condutor", {}},
        {"veicReboque", "infModal/rodo", "veicReboque", {{22, 22, "prop"}, {37, 42, "prop"}}},
        {"disp", "infModal/rodo/infANTT/valePed", "disp", {}},
        {"INFCONTRATANTE", "infModal/rodo/infANTT", "infContratante", {{219, 220, "infContrato"}}},
        {"seg", "", "seg", {{153, 155, "infResp"}, {156, 157, "infSeg"}}},
        {"NAVER", "", "", {}},
        // Each payment's components and instalments are written inside it.
        {"infPag", "infModal/rodo/infANTT", "infPag", {{191, 193, "infBanc"}, {215, 215, "infBanc"}}},
        {"Comp", "infModal/rodo/infANTT/infPag", "Comp", {}},
        {"infPrazo", "infModal/rodo/infANTT/infPag", "infPrazo", {}},
    };
    return regras;
}

// Every group's children in the order of the schemas (mdfe_v3.00.xsd, mdfeModalRodoviario_v3.00.xsd):
// a field or group is placed before the first sibling that comes later in its parent's list.
const Ordem& ordemMDFe()
{
    const auto lista = [](std::initializer_list<const char*> nomes) {
        QStringList resultado;
        for (const char* nome : nomes)
            resultado.append(QLatin1String(nome));
        return resultado;
    };
    // Names absent from a list are still written, only without a fixed place, so a new field of a
    // listed parent must be added here to come out in order.
    static const Ordem ordem = {
        {QStringLiteral("infMDFe"), lista({"ide", "emit", "infModal", "infDoc", "seg", "prodPred", "tot", "lacres",
                                           "autXML", "infAdic", "infRespTec", "infSolicNFF", "infPAA"})},
        {QStringLiteral("ide"), lista({"cUF", "tpAmb", "tpEmit", "tpTransp", "mod", "serie", "nMDF", "cMDF", "cDV",
                                       "modal", "dhEmi", "tpEmis", "procEmi", "verProc", "UFIni", "UFFim",
                                       "infMunCarrega", "infPercurso", "dhIniViagem", "indCanalVerde",
                                       "indCarregaPosterior"})},
        {QStringLiteral("infMunCarrega"), lista({"cMunCarrega", "xMunCarrega"})},
        {QStringLiteral("emit"), lista({"CNPJ", "CPF", "IE", "xNome", "xFant", "enderEmit"})},
        {QStringLiteral("enderEmit"),
         lista({"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "CEP", "UF", "fone", "email"})},
        {QStringLiteral("infDoc"), lista({"infMunDescarga"})},
        {QStringLiteral("infMunDescarga"),
         lista({"cMunDescarga", "xMunDescarga", "infCTe", "infNFe", "infMDFeTransp"})},
        {QStringLiteral("infCTe"), lista({"chCTe", "SegCodBarra", "indReentrega"})},
        {QStringLiteral("infNFe"), lista({"chNFe", "SegCodBarra", "indReentrega"})},
        {QStringLiteral("seg"), lista({"infResp", "infSeg", "nApol", "nAver"})},
        {QStringLiteral("infResp"), lista({"respSeg", "CNPJ", "CPF"})},
        {QStringLiteral("infSeg"), lista({"xSeg", "CNPJ"})},
        {QStringLiteral("prodPred"), lista({"tpCarga", "xProd", "cEAN", "NCM", "infLotacao"})},
        {QStringLiteral("infLotacao"), lista({"infLocalCarrega", "infLocalDescarrega"})},
        {QStringLiteral("tot"), lista({"qCTe", "qNFe", "qMDFe", "vCarga", "cUnid", "qCarga"})},
        {QStringLiteral("infAdic"), lista({"infAdFisco", "infCpl"})},
        {QStringLiteral("infRespTec"), lista({"CNPJ", "xContato", "email", "fone", "idCSRT", "hashCSRT"})},
        {QStringLiteral("rodo"), lista({"infANTT", "veicTracao", "veicReboque", "codAgPorto", "lacRodo"})},
        {QStringLiteral("infANTT"), lista({"RNTRC", "infCIOT", "valePed", "infContratante", "infPag"})},
        {QStringLiteral("infCIOT"), lista({"CIOT", "CPF", "CNPJ"})},
        {QStringLiteral("valePed"), lista({"disp", "categCombVeic"})},
        {QStringLiteral("disp"), lista({"CNPJForn", "CNPJPg", "CPFPg", "nCompra", "vValePed", "tpValePed"})},
        {QStringLiteral("infContratante"), lista({"xNome", "CPF", "CNPJ", "idEstrangeiro", "infContrato"})},
        {QStringLiteral("infContrato"), lista({"NroContrato", "vContratoGlobal"})},
        {QStringLiteral("infPag"), lista({"xNome", "CPF", "CNPJ", "idEstrangeiro", "Comp", "vContrato",
                                          "indAltoDesemp", "indPag", "vAdiant", "indAntecipaAdiant", "infPrazo",
                                          "tpAntecip", "infBanc"})},
        {QStringLiteral("Comp"), lista({"tpComp", "vComp", "xComp"})},
        {QStringLiteral("infPrazo"), lista({"nParcela", "dVenc", "vParcela"})},
        {QStringLiteral("infBanc"), lista({"codBanco", "codAgencia", "CNPJIPEF", "PIX"})},
        {QStringLiteral("veicTracao"), lista({"cInt", "placa", "RENAVAM", "tara", "capKG", "capM3", "prop",
                                              "condutor", "tpRod", "tpCar", "UF"})},
        {QStringLiteral("prop"), lista({"CPF", "CNPJ", "RNTRC", "xNome", "IE", "UF", "tpProp"})},
        {QStringLiteral("condutor"), lista({"xNome", "CPF"})},
        {QStringLiteral("veicReboque"),
         lista({"cInt", "placa", "RENAVAM", "tara", "capKG", "capM3", "prop", "tpCar", "UF"})},
    };
    return ordem;
}

// Each ICMS variant has ranges of its own and colocar skips blanks, so the filled fields choose
// the variant: a value in 609 to 612 creates ICMS00, one in 619 to 623 creates ICMS60. Main-group
// numbers in no range go directly into infCte.
const std::vector<RegraGrupo>& regrasCTe()
{
    static const std::vector<RegraGrupo> regras = {
        {"CTe", "", "",
         {{2, 2, "@versao"},
          {3, 3, "@Id"},
          {5, 35, "ide"},
          {672, 674, "ide"},
          {36, 36, "ide/toma3"},
          {38, 45, "ide/toma4"},
          {46, 55, "ide/toma4/enderToma"},
          {601, 601, "ide/toma4"},
          {602, 603, "ide"},
          {1406, 1406, "ide"},
          {1414, 1414, "infCteComp"},
          {87, 87, "compl"},
          {95, 98, "emit"},
          {99, 110, "emit/enderEmit"},
          {1573, 1573, "emit"},
          {112, 117, "rem"},
          {118, 128, "rem/enderReme"},
          {604, 604, "rem"},
          {165, 169, "exped"},
          {170, 180, "exped/enderExped"},
          {182, 186, "receb"},
          {187, 197, "receb/enderReceb"},
          {199, 204, "dest"},
          {205, 215, "dest/enderDest"},
          {608, 608, "dest"},
          {217, 226, "ide/retirada"},
          {228, 229, "vPrest"},
          {609, 612, "imp/ICMS/ICMS00"},
          {613, 617, "imp/ICMS/ICMS20"},
          {522, 523, "imp/ICMS/ICMS20"},
          {618, 618, "imp/ICMS/ICMS45"},
          {524, 525, "imp/ICMS/ICMS45"},
          {619, 623, "imp/ICMS/ICMS60"},
          {526, 527, "imp/ICMS/ICMS60"},
          {624, 634, "imp/ICMS/ICMS90"},
          {528, 531, "imp/ICMS/ICMS90"},
          {635, 635, "imp/ICMS/ICMSSN"},
          {676, 683, "imp/ICMSUFFim"},
          {271, 271, "infCTeNorm/infCarga"},
          {671, 671, "infCTeNorm/infCarga"},
          {636, 636, "infCTeNorm/infModal@versaoModal"},
          {637, 640, "infCTeNorm/cobr/fat"},
          {452, 452, "infCTeNorm/infCteSub"},
          {454, 454, "infCTeNorm/infCteSub/tomaICMS"},
          {456, 462, "infCTeNorm/infCteSub/tomaICMS/refNF"},
          {463, 463, "infCTeNorm/infCteSub/tomaICMS"},
          {465, 465, "infCTeNorm/infCteSub"},
          {1412, 1412, "infCTeNorm/infCteSub"},
          {509, 510, "infCteAnu"},
          {305, 307, "infCTeNorm/infModal/rodo"},
          {1001, 1001, "infCTeNorm/infModal/rodo"},
          {354, 355, "infCTeNorm/infModal/rodo/moto"},
          {467, 467, "infCteComp"},
          {471, 476, "infRespTec"}}},
        {"InfNFe", "infCTeNorm/infDoc", "infNFe", {}},
        {"InfNF", "infCTeNorm/infDoc", "infNF", {}},
        {"InfOutros", "infCTeNorm/infDoc", "infOutros", {}},
        {"Comp", "vPrest", "Comp", {}},
        {"infQ", "infCTeNorm/infCarga", "infQ", {}},
        {"seg", "infCTeNorm", "seg", {}},
        {"emiDocAnt", "infCTeNorm/docAnt", "emiDocAnt", {}},
        {"idDocAnt", "infCTeNorm/docAnt/emiDocAnt", "idDocAnt", {}},
        {"infCTeMultimodal", "infCTeNorm/infServVinc", "infCTeMultimodal", {}},
        {"infCTeComp", "", "infCteComp", {}},
        {"compComp", "infCteComp", "compComp", {}},
        {"valePed", "infCTeNorm/infModal/rodo", "valePed", {}},
        {"veic", "infCTeNorm/infModal/rodo", "veic", {{343, 350, "prop"}}},
        {"moto", "infCTeNorm/infModal/rodo", "moto", {}},
        {"ObsCont", "compl", "ObsCont", {{89, 89, "@xCampo"}}},
    };
    return regras;
}

// Under parents not listed here, such as ide or emit, novoFilho appends, so their fields and
// sub-groups come out in the order in which the TX2 gives them.
const Ordem& ordemCTe()
{
    static const Ordem ordem = {
        {QStringLiteral("infCte"),
         {QStringLiteral("ide"), QStringLiteral("compl"), QStringLiteral("emit"), QStringLiteral("rem"),
          QStringLiteral("exped"), QStringLiteral("receb"), QStringLiteral("dest"), QStringLiteral("vPrest"),
          QStringLiteral("imp"), QStringLiteral("infCTeNorm"), QStringLiteral("infCteComp"),
          QStringLiteral("infCteAnu"), QStringLiteral("autXML"), QStringLiteral("infRespTec")}},
        {QStringLiteral("infCTeNorm"),
         {QStringLiteral("infCarga"), QStringLiteral("infDoc"), QStringLiteral("docAnt"), QStringLiteral("seg"),
          QStringLiteral("infModal"), QStringLiteral("infServVinc"), QStringLiteral("cobr"),
          QStringLiteral("infCteSub")}},
        {QStringLiteral("rodo"),
         {QStringLiteral("RNTRC"), QStringLiteral("dPrev"), QStringLiteral("lota"), QStringLiteral("CIOT"),
          QStringLiteral("valePed"), QStringLiteral("veic"), QStringLiteral("moto")}},
    };
    return ordem;
}

// --- NF-e: fields placed by the letter code of the layout -----------------------------------------

struct RegraNFe
{
    const char* letras;
    // Both ends belong to the range; 0 to 999 serves as the catch-all of its letters.
    int de;
    int ate;
    const char* caminho; // relative to infNFe; item fields start with "det"
};

// Searched from the top, and the first match wins, so the narrow ranges of a letter must stand
// before its 0 to 999 entry. W20 stops at 17 to 22 and gives total/ISSQNtot, while W02 falls
// through to total/ICMSTot. Z05 becomes the xCampo attribute only because its entry precedes the
// one for 4 to 6.
const std::vector<RegraNFe>& regrasNFe()
{
    static const std::vector<RegraNFe> regras = {
        {"A", 2, 2, "@versao"},     {"A", 3, 3, "@Id"},
        {"B", 0, 999, "ide"},       {"BA", 4, 9, "ide/NFref/refNF"},
        {"BA", 11, 18, "ide/NFref/refNFP"}, {"BA", 21, 23, "ide/NFref/refECF"}, {"BA", 0, 999, "ide/NFref"},
        {"C", 5, 16, "emit/enderEmit"}, {"C", 0, 999, "emit"},
        {"D", 0, 999, "avulsa"},
        {"E", 5, 16, "dest/enderDest"}, {"E", 0, 999, "dest"},
        {"F", 0, 999, "retirada"},  {"G", 0, 999, "entrega"},  {"GA", 0, 999, "autXML"},
        {"H", 2, 2, "det@nItem"},   {"H", 0, 999, "det"},
        {"I", 0, 999, "det/prod"},  {"J", 0, 999, "det/prod/veicProd"}, {"K", 0, 999, "det/prod/med"},
        {"L", 0, 999, "det/prod/arma"}, {"LA", 0, 999, "det/prod/comb"}, {"LB", 0, 999, "det/prod"},
        {"M", 0, 999, "det/imposto"}, {"N", 0, 999, "det/imposto/ICMS"},
        {"NA", 0, 999, "det/imposto/ICMSUFDest"}, {"O", 0, 999, "det/imposto/IPI"},
        {"P", 0, 999, "det/imposto/II"}, {"Q", 0, 999, "det/imposto/PIS"}, {"R", 0, 999, "det/imposto/PISST"},
        {"S", 0, 999, "det/imposto/COFINS"}, {"T", 0, 999, "det/imposto/COFINSST"},
        {"U", 0, 999, "det/imposto/ISSQN"}, {"UA", 0, 999, "det/impostoDevol"},
        {"V", 0, 999, "det"},       {"VA", 0, 999, "det/obsItem"},
        {"W", 17, 22, "total/ISSQNtot"}, {"W", 23, 30, "total/retTrib"}, {"W", 0, 999, "total/ICMSTot"},
        {"X", 3, 10, "transp/transporta"}, {"X", 11, 17, "transp/retTransp"},
        {"X", 18, 21, "transp/veicTransp"}, {"X", 22, 25, "transp/reboque"}, {"X", 26, 33, "transp/vol"},
        {"X", 34, 34, "transp/vol/lacres"}, {"X", 0, 999, "transp"},
        {"Y", 2, 6, "cobr/fat"},    {"Y", 7, 10, "cobr/dup"},
        {"YA", 4, 8, "pag/detPag/card"}, {"YA", 9, 9, "pag"}, {"YA", 0, 999, "pag/detPag"},
        {"YB", 0, 999, "infIntermed"},
        {"Z", 5, 5, "infAdic/obsCont@xCampo"}, {"Z", 4, 6, "infAdic/obsCont"},
        {"Z", 0, 999, "infAdic"}, {"ZA", 0, 999, "exporta"},
        {"ZB", 0, 999, "compra"},   {"ZC", 0, 999, "cana"},    {"ZD", 0, 999, "infRespTec"},
    };
    return regras;
}

// Parts ("INCLUIRPARTE=<name>"): the element each opens and where, relative to the note's
// information element (or to the item's det inside an item).
struct ParteNFe
{
    const char* nome;
    // Used only when the part stands directly in the note or in an item; a part inside an element
    // opened by another group goes straight into that element.
    const char* caminhoPai;
    const char* elemento;
};

// A part missing here still opens an element, under its own name. ADI shows both uses of the path:
// nested in a DI it becomes that DI's child, and written directly in the item it follows prod/DI
// to the last DI.
const std::vector<ParteNFe>& partesNFe()
{
    static const std::vector<ParteNFe> partes = {
        {"NREF", "ide", "NFref"},       {"DI", "prod", "DI"},           {"ADI", "prod/DI", "adi"},
        {"YA", "pag", "detPag"},        {"YB", "", "infIntermed"},      {"AUTXML", "", "autXML"},
        {"LA18", "prod/comb", "origComb"}, {"DETEXPORT", "prod", "detExport"},
        {"EXPORTIND", "prod/detExport", "exportInd"}, {"I05G", "prod", "gCred"}, {"RASTRO", "prod", "rastro"},
    };
    return partes;
}

// Parents absent here, such as prod or ide, keep the writing order at this stage; converterLoteNFe
// then hands each filled note to nfe::ajustarLayoutNFe.
const Ordem& ordemNFe()
{
    static const Ordem ordem = {
        {QStringLiteral("infNFe"),
         {QStringLiteral("ide"), QStringLiteral("emit"), QStringLiteral("avulsa"), QStringLiteral("dest"),
          QStringLiteral("retirada"), QStringLiteral("entrega"), QStringLiteral("autXML"), QStringLiteral("det"),
          QStringLiteral("total"), QStringLiteral("transp"), QStringLiteral("cobr"), QStringLiteral("pag"),
          QStringLiteral("infIntermed"), QStringLiteral("infAdic"), QStringLiteral("exporta"),
          QStringLiteral("compra"), QStringLiteral("cana"), QStringLiteral("infRespTec")}},
        {QStringLiteral("det"),
         {QStringLiteral("prod"), QStringLiteral("imposto"), QStringLiteral("impostoDevol"),
          QStringLiteral("infAdProd"), QStringLiteral("obsItem")}},
        {QStringLiteral("imposto"),
         {QStringLiteral("vTotTrib"), QStringLiteral("ICMS"), QStringLiteral("IPI"), QStringLiteral("II"),
          QStringLiteral("PIS"), QStringLiteral("PISST"), QStringLiteral("COFINS"), QStringLiteral("COFINSST"),
          QStringLiteral("ISSQN"), QStringLiteral("ICMSUFDest")}},
        {QStringLiteral("cobr"), {QStringLiteral("fat"), QStringLiteral("dup")}},
    };
    return ordem;
}

// The placement of an NF-e field, relative to infNFe; empty code: not an XML field.
QString colocacaoNFe(const QString& codigo)
{
    static const QRegularExpression partes(QStringLiteral("^([A-Z]{1,2})([0-9]+)([0-9A-Z]*)$"));
    const QRegularExpressionMatch m = partes.match(codigo);
    if (!m.hasMatch())
        return {};
    const QString letras = m.captured(1);
    const int numero = m.captured(2).toInt();
    // The suffix matters only at the end of the address ranges: E16 takes dest/enderDest, while
    // E16A skips that entry and falls to the next one for E, dest. C16 with a suffix goes to emit
    // in the same way.
    const bool sufixo = !m.captured(3).isEmpty();
    for (const RegraNFe& regra : regrasNFe()) {
        if (letras != QLatin1String(regra.letras) || numero < regra.de || numero > regra.ate)
            continue;
        // indIEDest (E16a) follows the address group's last field (E16) but belongs to dest.
        if (sufixo && numero == regra.ate && regra.de != regra.ate && regra.ate == 16)
            continue;
        return QString::fromLatin1(regra.caminho);
    }
    return {};
}

// Writes a group's own fields, not those of its nested groups. With alvoDireto set, they go into
// the element the group opened; otherwise, with item set, the det fields go into that item and the
// rest into the note; with both null, everything is placed from info. info must be valid in all
// cases, since fields of parts and items can belong to the note.
void preencherNFe(Construtor& construtor, QDomElement info, QDomElement item, QDomElement alvoDireto,
                  const GrupoTx2& grupo)
{
    // A total written twice keeps its last value, as a record's field set again does: the coupon's
    // header and totals both write the relieved ICMS and the poverty fund. (Repeated fields of the
    // other groups are their repetitions: the instalments, the volumes.)
    QHash<QString, qsizetype> ultima;
    for (qsizetype i = 0; i < grupo.campos.size(); ++i)
        ultima.insert(grupo.campos.at(i).first.toUpper(), i);
    for (qsizetype i = 0; i < grupo.campos.size(); ++i) {
        const auto& [chave, valor] = grupo.campos.at(i);
        const QString codigo = codigoCampo(chave);
        // With the same total at positions 3 and 40, the first is skipped and the second written.
        // The value is not looked at, so a blank last line leaves the total out.
        if (ultima.value(chave.toUpper()) != i && colocacaoNFe(codigo) == QLatin1String("total/ICMSTot"))
            continue;
        if (codigo.isEmpty())
            continue; // the kit's own lines (e-mail, printer)
        QString colocacao = colocacaoNFe(codigo);
        if (!alvoDireto.isNull()) {
            // Inside a part, a field of a group nested in it (the paper note, producer note or coupon
            // of an "Nref") goes into that group.
            const QString propria = QLatin1Char('/') + alvoDireto.tagName() + QLatin1Char('/');
            // For an Nref part, propria is "/NFref/": ide/NFref/refNF has it at 3, and mid(3 + 7)
            // leaves refNF. The placement ide/NFref has no slash after the name, so nothing is
            // found and the field goes directly into NFref.
            const qsizetype dentro = colocacao.indexOf(propria);
            // The change is written with the payment but belongs to the payments' group.
            if (alvoDireto.tagName() == QLatin1String("detPag") && colocacao == QLatin1String("pag")) {
                construtor.colocar(info, colocacao, chave, valor);
                continue;
            }
            construtor.colocar(alvoDireto, dentro < 0 ? QString() : colocacao.mid(dentro + propria.size()), chave, valor);
            continue;
        }
        if (!item.isNull() && colocacao.startsWith(QLatin1String("det"))) {
            // det/prod/med becomes prod/med, det alone becomes the empty path of the item itself,
            // and det@nItem becomes @nItem, which has no slash to drop.
            colocacao = colocacao.mid(3);
            if (colocacao.startsWith(QLatin1Char('/')))
                colocacao = colocacao.mid(1);
            construtor.colocar(item, colocacao, chave, valor);
        } else {
            // Takes the note's fields, even when written inside an item. An item field outside any
            // item comes here too, and its path leads to the note's last det, created if there is
            // none.
            construtor.colocar(info, colocacao, chave, valor);
        }
    }
}

// Converts a group below a note, then its nested groups. item is the det in force, null outside
// items, and atual is the element of the enclosing group. An ITEM leaves alvoDireto null so that
// preencherNFe spreads its fields over prod, imposto and the rest of the det; the other kinds of
// group set it and keep their fields together.
void converterGrupoNFe(Construtor& construtor, QDomElement info, QDomElement item, QDomElement atual,
                       const GrupoTx2& grupo)
{
    QDomElement novoItem = item;
    QDomElement alvoDireto;
    if (grupo.parte) {
        const ParteNFe* parte = nullptr;
        for (const ParteNFe& p : partesNFe())
            if (grupo.nome.compare(QLatin1String(p.nome), Qt::CaseInsensitive) == 0)
                parte = &p;
        // QDomElement compares by node, not by content. Directly in the note or item, the table's
        // path decides the place; inside an element that another group opened, the part becomes
        // its child.
        const QDomElement base = !atual.isNull() && atual != info && atual != item
                                     ? atual
                                     : construtor.garantir(item.isNull() ? info : item,
                                                           parte ? QString::fromLatin1(parte->caminhoPai) : QString());
        alvoDireto = construtor.novoFilho(base, parte ? QString::fromLatin1(parte->elemento) : grupo.nome);
    } else if (grupo.nome.compare(QLatin1String("ITEM"), Qt::CaseInsensitive) == 0) {
        // The det is added to info, not to the enclosing element, and the order list keeps the
        // items in TX2 order, ahead of total.
        novoItem = construtor.novoFilho(info, QStringLiteral("det"));
    } else if (grupo.nome.compare(QLatin1String("COBRANCA"), Qt::CaseInsensitive) == 0) {
        // garantir reuses the one cobr, while novoFilho adds a dup for each COBRANCA.
        alvoDireto = construtor.novoFilho(construtor.garantir(info, QStringLiteral("cobr")), QStringLiteral("dup"));
    } else {
        alvoDireto = construtor.novoFilho(atual, grupo.nome);
    }
    preencherNFe(construtor, info, novoItem, alvoDireto, grupo);
    // Nested groups receive the element just opened, or the new det after an ITEM: a DI in an item
    // goes to prod of that det, and an ADI in the DI goes into the DI.
    for (const GrupoTx2& filho : grupo.filhos)
        converterGrupoNFe(construtor, info, novoItem, alvoDireto.isNull() ? (novoItem.isNull() ? info : novoItem)
                                                                          : alvoDireto,
                          filho);
}

} // namespace

// The main TX2 group is enviMDFe although the root written is MDFe; 3.00 applies when field 2 is
// missing or blank.
QString converterMDFe(const DocumentoTx2& tx2)
{
    return converterNumerado(tx2, QStringLiteral("enviMDFe"), QStringLiteral("MDFe"), QStringLiteral("infMDFe"),
                             kNamespaceMDFe, QStringLiteral("3.00"), regrasMDFe(), ordemMDFe());
}

QString converterCTe(const DocumentoTx2& tx2)
{
    return converterNumerado(tx2, QStringLiteral("CTe"), QStringLiteral("CTe"), QStringLiteral("infCte"),
                             kNamespaceCTe, QStringLiteral("4.00"), regrasCTe(), ordemCTe());
}

// Builds one enviNFe from 1 to 50 notes, each an unnamed top-level group. The group names and the
// count are checked before any XML is built, and the text is returned only once every note is
// converted, so a single note without its key rejects the whole batch.
QString converterLoteNFe(const DocumentoTx2& tx2, const QString& idLote)
{
    QList<const GrupoTx2*> notas;
    for (const GrupoTx2& grupo : tx2.grupos) {
        if (!grupo.nome.isEmpty() || grupo.parte)
            throw ErroKit(QStringLiteral("TX2 inválido: grupo '%1' fora de uma nota (linha %2)")
                              .arg(grupo.nome)
                              .arg(grupo.linha));
        notas.append(&grupo);
    }
    if (notas.isEmpty())
        throw ErroKit(QStringLiteral("TX2 inválido: nenhuma nota (INCLUIR ... SALVAR) no lote"));
    if (notas.size() > 50)
        throw ErroKit(QStringLiteral("TX2 inválido: o lote tem %1 notas; o máximo é 50").arg(notas.size()));

    Construtor construtor(ordemNFe());
    QDomElement lote = raiz(construtor, QStringLiteral("enviNFe"), kNamespaceNFe);
    lote.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    construtor.colocar(lote, QString(), QStringLiteral("idLote"), idLote);
    construtor.colocar(lote, QString(), QStringLiteral("indSinc"), QStringLiteral("0"));
    for (const GrupoTx2* nota : notas) {
        QDomElement nfe = construtor.novoFilho(lote, QStringLiteral("NFe"));
        nfe.setAttribute(QStringLiteral("xmlns"), kNamespaceNFe);
        QDomElement info = construtor.novoFilho(nfe, QStringLiteral("infNFe"));
        info.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        // The null elements send the header fields through their paths from info; the note's
        // groups follow in TX2 order.
        preencherNFe(construtor, info, QDomElement(), QDomElement(), *nota);
        for (const GrupoTx2& filho : nota->filhos)
            converterGrupoNFe(construtor, info, QDomElement(), info, filho);
        // Has to run after the loop, when all the note's groups are in place; the key is checked
        // on the adjusted note.
        nfe::ajustarLayoutNFe(info);
        if (info.attribute(QStringLiteral("Id")).isEmpty())
            throw ErroKit(QStringLiteral("TX2 inválido: a chave de acesso (ID_A03) da nota da linha %1 não foi "
                                         "informada")
                              .arg(nota->linha));
    }
    return serializar(construtor.documento);
}

} // namespace kit
